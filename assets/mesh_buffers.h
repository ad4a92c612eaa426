// The buffer records of a mesh node: a vertex buffer with its vertex count,
// an index buffer with its triangle count. Each record holds its own
// reference: copies share the buffer, and the last one gone releases it.
#pragma once
#include <cstdint>

#include "gfx/device.h"
#include "gfx/ref.h"

namespace assets {

struct VertexStream {
  gfx::Ref<gfx::VertexBuffer> buffer;
  uint32_t vertexCount = 0;
};

struct IndexHolder {
  gfx::Ref<gfx::IndexBuffer> buffer;
  uint32_t triangleCount = 0;
};

}  // namespace assets
