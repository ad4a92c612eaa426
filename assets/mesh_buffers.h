// The buffer records of a mesh node: a vertex buffer with its vertex count,
// an index buffer with its triangle count. Plain records: copying one copies
// the pointer without a reference, and the owner calls Release when it is
// done (nodes are records with plain pointers throughout).
#pragma once
#include <cstdint>

#include "gfx/device.h"

namespace assets {

struct VertexStream {
  gfx::VertexBuffer* buffer = nullptr;
  uint32_t vertexCount = 0;

  // Holds its own reference to the new buffer and releases the old one.
  void Replace(gfx::VertexBuffer* newBuffer, uint32_t count) {
    gfx::ReplaceRef(buffer, newBuffer);
    vertexCount = count;
  }
  void Release() {
    gfx::SafeRelease(buffer);
    vertexCount = 0;
  }
};

struct IndexHolder {
  gfx::IndexBuffer* buffer = nullptr;
  uint32_t triangleCount = 0;

  void Replace(gfx::IndexBuffer* newBuffer, uint32_t count) {
    gfx::ReplaceRef(buffer, newBuffer);
    triangleCount = count;
  }
  void Release() {
    gfx::SafeRelease(buffer);
    triangleCount = 0;
  }
};

}  // namespace assets
