// FSF meshes: a little-endian header, F vertex frames of N vertices of 32
// bytes (position, normal, uv) and one index list shared by the frames. The
// frame count is not stored; the caller picks the one- or three-frame reader.
#pragma once
#include <cstddef>
#include <cstdint>

#include "assets/mesh_buffers.h"
#include "gfx/device.h"

namespace assets {

constexpr uint32_t kFsfVertexStride = 32;
constexpr uint32_t kFsfVertexFormat = 0x112;  // XYZ | NORMAL | TEX1

struct FsfLayout {
  uint32_t headerSize = 0, version = 0, vertexCount = 0, vertexFormat = 0, stride = 0,
           indexCount = 0, indexSize = 0;
  gfx::Format indexFormat = gfx::Format::UNKNOWN;
  size_t vertexOffset = 0;  // frame k starts at vertexOffset + k * vertexCount * stride
  size_t indexOffset = 0;
};

// Reads and checks the header of an asset of `frames` frames: the stride is
// 32, the index size matches the index format (2 for INDEX16, 4 for
// INDEX32), there is at least one vertex and one index, header, frames and
// indices account for exactly `size` bytes, and every index names a vertex.
bool ParseFsfLayout(const uint8_t* data, size_t size, uint32_t frames, FsfLayout* out);

// Managed, write-only buffers on the given device holding a copy of the
// bytes. The vertex buffer gets no FVF code (the stream layout comes from the
// vertex declarations); `vertexFormat` is accepted and not used. *out is
// written only on success; a device failure returns its code.
HRESULT CreateVertexBufferFromData(gfx::Device* device, const void* vertices, uint32_t count,
                                   uint32_t vertexFormat, uint32_t stride, gfx::VertexBuffer** out);
HRESULT CreateIndexBufferFromData(gfx::Device* device, const void* indices, uint32_t count,
                                  gfx::Format format, uint32_t indexSize, gfx::IndexBuffer** out);

// One-frame mesh: stride, vertex count, triangle count (indices / 3), the
// vertex buffer of frame 0 and the index buffer, all new references. A
// missing or malformed asset gives E_FAIL with the counts 0 and the buffer
// outputs untouched; so does a device failure (with its code).
HRESULT ReadFsfMesh(gfx::Device* device, uint16_t id, uint32_t* stride, uint32_t* vertexCount,
                    uint32_t* triangleCount, gfx::VertexBuffer** vertexBuffer,
                    gfx::IndexBuffer** indexBuffer);

// Three-frame mesh: vertexBuffers[k] holds frame k.
HRESULT ReadFsfMesh3(gfx::Device* device, uint16_t id, uint32_t* stride, uint32_t* vertexCount,
                     uint32_t* triangleCount, gfx::VertexBuffer* vertexBuffers[3],
                     gfx::IndexBuffer** indexBuffer);

// A one-frame mesh into a node's records (each replacing and releasing what
// it held). An asset that is missing, not "FSF" or malformed gives E_FAIL and
// leaves both records untouched.
HRESULT LoadMeshResource(gfx::Device* device, uint16_t id, VertexStream* stream,
                         IndexHolder* indices);

}  // namespace assets
