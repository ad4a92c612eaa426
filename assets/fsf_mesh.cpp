/*
 * Turns a mesh asset into device buffers, checking header, size and indices before the device is
 * called. A read fetches the bytes by id, has ParseFsfLayout test them against the caller's frame
 * count and work out the offsets, then copies each frame and the shared index list into a buffer
 * of its own. New buffers stay in local Refs until every step has succeeded and only then pass to
 * the caller, so a failure halfway releases them.
 */
#include "assets/fsf_mesh.h"

#include <cstring>
#include <utility>

#include "assets/resource_store.h"

namespace assets {
namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr size_t kFieldsEnd = 35;  // the header fields end at offset 3 + 32

// Reads count * size bytes with no bound of its own, so the caller must already have shown that
// they are there. Indices are put together from single bytes, as the list may start at an odd
// offset.
bool IndicesInRange(const uint8_t* p, uint32_t count, uint32_t size, uint32_t vertices) {
  for (uint32_t i = 0; i < count; ++i, p += size) {
    uint32_t index = size == 2 ? uint32_t(p[0] | (p[1] << 8)) : Le32(p);
    if (index >= vertices) return false;
  }
  return true;
}

// Reads `frames` frames; on any failure releases what it made and leaves
// the outputs alone.
HRESULT ReadFrames(gfx::Device* device, uint16_t id, uint32_t frames, uint32_t* stride,
                   uint32_t* vertexCount, uint32_t* triangleCount,
                   gfx::VertexBuffer** vertexBuffers, gfx::IndexBuffer** indexBuffer) {
  // The counts are cleared before anything can fail, so a failed read leaves them at 0, while
  // stride keeps its old value.
  if (vertexCount) *vertexCount = 0;
  if (triangleCount) *triangleCount = 0;
  AssetBytes bytes = LoadAssetResource(id);
  FsfLayout layout;
  if (!bytes || !ParseFsfLayout(bytes.data, bytes.size, frames, &layout)) return E_FAIL;
  // Room for three frames, the most a caller here asks for; a larger frame count needs a larger
  // array.
  gfx::Ref<gfx::VertexBuffer> made[3];
  gfx::Ref<gfx::IndexBuffer> index;
  const size_t frameBytes = size_t(layout.vertexCount) * layout.stride;
  HRESULT hr = S_OK;
  for (uint32_t k = 0; k < frames && SUCCEEDED(hr); ++k)
    hr = CreateVertexBufferFromData(device, bytes.data + layout.vertexOffset + k * frameBytes,
                                    layout.vertexCount, layout.vertexFormat, layout.stride,
                                    made[k].Put());
  if (SUCCEEDED(hr))
    hr = CreateIndexBufferFromData(device, bytes.data + layout.indexOffset, layout.indexCount,
                                   layout.indexFormat, layout.indexSize, index.Put());
  if (FAILED(hr)) return hr;
  if (stride) *stride = layout.stride;
  if (vertexCount) *vertexCount = layout.vertexCount;
  // Whole triangles only: 36 indices give 12, and 37 would too.
  if (triangleCount) *triangleCount = layout.indexCount / 3;
  // A null output drops its buffers with the Refs.
  if (vertexBuffers)
    for (uint32_t k = 0; k < frames; ++k) vertexBuffers[k] = made[k].Detach();
  if (indexBuffer) *indexBuffer = index.Detach();
  return S_OK;
}

}  // namespace

bool ParseFsfLayout(const uint8_t* data, size_t size, uint32_t frames, FsfLayout* out) {
  if (!data || !out || size < kFieldsEnd || frames == 0) return false;
  FsfLayout l;
  l.headerSize = Le32(data + 3);
  l.version = Le32(data + 7);
  l.vertexCount = Le32(data + 11);
  l.vertexFormat = Le32(data + 15);
  l.stride = Le32(data + 19);
  l.indexCount = Le32(data + 23);
  l.indexFormat = gfx::Format(Le32(data + 27));
  l.indexSize = Le32(data + 31);
  // headerSize counts from offset 3, so 32 is its least value; a larger one moves the vertices
  // further back.
  if (l.headerSize < kFieldsEnd - 3 || l.stride != kFsfVertexStride || l.vertexCount == 0 ||
      l.indexCount == 0)
    return false;
  if (!((l.indexFormat == gfx::Format::INDEX16 && l.indexSize == 2) ||
        (l.indexFormat == gfx::Format::INDEX32 && l.indexSize == 4)))
    return false;
  // 64-bit sums: no product of 32-bit fields can wrap.
  const uint64_t vertexOffset = 3 + uint64_t(l.headerSize);
  // With one frame, headerSize 32, 3 vertices and 3 16-bit indices, the vertices start at 35, the
  // indices at 35 + 96 = 131, and the end is 137. Read as three frames the end would be 329, so
  // the exact size test also catches a wrong frame count.
  const uint64_t indexOffset = vertexOffset + uint64_t(frames) * l.vertexCount * l.stride;
  const uint64_t end = indexOffset + uint64_t(l.indexCount) * l.indexSize;
  if (end != size) return false;
  // Each buffer's length must fit the 32-bit length the device takes.
  if (uint64_t(l.vertexCount) * l.stride > 0xFFFFFFFFu ||
      uint64_t(l.indexCount) * l.indexSize > 0xFFFFFFFFu)
    return false;
  // Both offsets lie within size by now, so the casts lose nothing and the index scan below stays
  // inside the data.
  l.vertexOffset = size_t(vertexOffset);
  l.indexOffset = size_t(indexOffset);
  // An index past the frame would make the device read outside the buffer.
  if (!IndicesInRange(data + l.indexOffset, l.indexCount, l.indexSize, l.vertexCount)) return false;
  *out = l;
  return true;
}

namespace {

// Copies the bytes into a freshly created buffer and hands it out; on any
// failure the buffer is released and nothing is handed out.
template <typename Buffer>
HRESULT FillNewBuffer(gfx::Ref<Buffer> buffer, const void* bytes, uint64_t length, Buffer** out) {
  if (!buffer) return E_FAIL;
  uint8_t* dst = nullptr;
  // Offset and size 0 lock the whole buffer.
  HRESULT hr = buffer->Lock(0, 0, &dst, 0);
  if (SUCCEEDED(hr)) {
    std::memcpy(dst, bytes, size_t(length));
    // A failed Unlock counts as a failed copy, and the buffer is released on return.
    hr = buffer->Unlock();
  }
  if (FAILED(hr)) return hr;
  *out = buffer.Detach();
  return S_OK;
}

}  // namespace

HRESULT CreateVertexBufferFromData(gfx::Device* device, const void* vertices, uint32_t count,
                                   uint32_t vertexFormat, uint32_t stride,
                                   gfx::VertexBuffer** out) {
  // In 64 bits, 0x08000001 vertices of 32 bytes give 0x100000020 and are refused; in 32 bits the
  // product would wrap to 32 and pass.
  const uint64_t length = uint64_t(count) * stride;
  if (!device || !out || !vertices || length == 0 || length > 0xFFFFFFFFu)
    return D3DERR_INVALIDCALL;
  gfx::Ref<gfx::VertexBuffer> buffer;
  HRESULT hr = device->CreateVertexBuffer(uint32_t(length), gfx::Usage::WRITEONLY, 0,
                                          gfx::Pool::MANAGED, buffer.Put());
  if (FAILED(hr)) return hr;
  return FillNewBuffer(std::move(buffer), vertices, length, out);
}

HRESULT CreateIndexBufferFromData(gfx::Device* device, const void* indices, uint32_t count,
                                  gfx::Format format, uint32_t indexSize, gfx::IndexBuffer** out) {
  const uint64_t length = uint64_t(count) * indexSize;
  if (!device || !out || !indices || length == 0 || length > 0xFFFFFFFFu)
    return D3DERR_INVALIDCALL;
  gfx::Ref<gfx::IndexBuffer> buffer;
  HRESULT hr = device->CreateIndexBuffer(uint32_t(length), gfx::Usage::WRITEONLY, format,
                                         gfx::Pool::MANAGED, buffer.Put());
  if (FAILED(hr)) return hr;
  return FillNewBuffer(std::move(buffer), indices, length, out);
}

HRESULT ReadFsfMesh(gfx::Device* device, uint16_t id, uint32_t* stride, uint32_t* vertexCount,
                    uint32_t* triangleCount, gfx::VertexBuffer** vertexBuffer,
                    gfx::IndexBuffer** indexBuffer) {
  return ReadFrames(device, id, 1, stride, vertexCount, triangleCount, vertexBuffer, indexBuffer);
}

HRESULT ReadFsfMesh3(gfx::Device* device, uint16_t id, uint32_t* stride, uint32_t* vertexCount,
                     uint32_t* triangleCount, gfx::VertexBuffer* vertexBuffers[3],
                     gfx::IndexBuffer** indexBuffer) {
  return ReadFrames(device, id, 3, stride, vertexCount, triangleCount, vertexBuffers, indexBuffer);
}

HRESULT LoadMeshResource(gfx::Device* device, uint16_t id, VertexStream* stream,
                         IndexHolder* indices) {
  AssetBytes bytes = LoadAssetResource(id);
  if (!bytes) return E_FAIL;
  // ParseFsfLayout starts reading at offset 3, so these bytes are tested here. The third must
  // equal the first, already known to be F.
  if (bytes.size < 3 || bytes.data[0] != 'F' || bytes.data[1] != 'S' ||
      bytes.data[2] != bytes.data[0])
    return E_FAIL;
  uint32_t stride = 0, vertexCount = 0, triangleCount = 0;
  gfx::Ref<gfx::VertexBuffer> vertices;
  gfx::Ref<gfx::IndexBuffer> index;
  HRESULT hr =
      ReadFsfMesh(device, id, &stride, &vertexCount, &triangleCount, vertices.Put(), index.Put());
  if (FAILED(hr)) return hr;
  // Both records change only after the whole read has succeeded; a buffer whose record is null is
  // released with its local Ref.
  if (indices) *indices = {std::move(index), triangleCount};
  if (stream) *stream = {std::move(vertices), vertexCount};
  return S_OK;
}

}  // namespace assets
