// Fuzzes the FSF readers: the input is the asset behind every id. A reader
// either refuses it (counts 0, no buffers, nothing made on the device) or
// copies exactly what its header describes.
#include <cstring>

#include "assets/fsf_mesh.h"
#include "fuzz/fuzz_support.h"
#include "tests/fakes/recording_device.h"

namespace {
// Traps instead of using assert, so the checks also hold in builds with NDEBUG and a failure ends
// the run at the offending input.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputAsset asset(data, size);
  fakes::RecordingDevice device;
  {
    // Start at 1, so that the zeros expected after a refusal must have been written by the reader.
    uint32_t stride = 1, vertices = 1, triangles = 1;
    gfx::VertexBuffer* vb = nullptr;
    gfx::IndexBuffer* ib = nullptr;
    HRESULT hr = assets::ReadFsfMesh(&device, 140, &stride, &vertices, &triangles, &vb, &ib);
    if (SUCCEEDED(hr)) {
      assets::FsfLayout layout;
      // Parses the input again on its own to learn where the vertices and indices start.
      Check(assets::ParseFsfLayout(data, size, 1, &layout));
      const auto& bytes = static_cast<fakes::MemVertexBuffer*>(vb)->bytes;
      // The product is taken in size_t so it cannot wrap at 32 bits, and the size is compared
      // before memcmp reads that many bytes.
      Check(bytes.size() == size_t(vertices) * stride &&
            std::memcmp(bytes.data(), data + layout.vertexOffset, bytes.size()) == 0);
      Check(static_cast<fakes::MemIndexBuffer*>(ib)->bytes.size() ==
            size - layout.indexOffset);
      vb->Release();
      ib->Release();
    } else {
      Check(vertices == 0 && triangles == 0 && !vb && !ib && device.Calls().empty());
    }
  }
  {
    uint32_t stride = 0, vertices = 0, triangles = 0;
    gfx::VertexBuffer* frames[3] = {};
    gfx::IndexBuffer* ib = nullptr;
    if (SUCCEEDED(assets::ReadFsfMesh3(&device, 156, &stride, &vertices, &triangles, frames, &ib))) {
      // Successful reads hand over references, which must be dropped before the final count of
      // live objects.
      for (auto* f : frames) f->Release();
      ib->Release();
    } else {
      Check(!frames[0] && !frames[1] && !frames[2] && !ib);
    }
  }
  {
    // Not released by hand: both go out of scope before that count, which therefore also tests
    // their cleanup.
    assets::VertexStream stream;
    assets::IndexHolder holder;
    if (SUCCEEDED(assets::LoadMeshResource(&device, 150, &stream, &holder)))
      Check(stream.buffer && holder.buffer);
  }
  Check(device.LiveObjects() == 0);
  return 0;
}
