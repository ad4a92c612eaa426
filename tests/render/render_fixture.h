// Shared set-up of the render tests: a recording device to draw on, small
// fixture assets, mesh nodes with buffers of their own, and replaying the
// call log to see the render state a draw ran with.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "assets/resource_store.h"
#include "assets/texture_cache.h"
#include "scene/scene_node.h"
#include "tests/fakes/recording_device.h"

namespace render_test {

inline std::vector<uint8_t> Tga(uint16_t w, uint16_t h, uint8_t grey) {
  std::vector<uint8_t> b(18 + size_t(w) * h * 4, grey);
  std::memset(b.data(), 0, 18);
  b[2] = 2;
  b[12] = uint8_t(w), b[13] = uint8_t(w >> 8), b[14] = uint8_t(h), b[15] = uint8_t(h >> 8);
  b[16] = 32;
  b[17] = 8 | 0x20;
  return b;
}

inline std::vector<uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<uint8_t> b(values.size() * 4);
  size_t i = 0;
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; ++k) b[i++] = uint8_t(bits >> (8 * k));
  }
  return b;
}

class FixtureAssets : public assets::AssetSource {
 public:
  assets::AssetBytes Find(uint16_t id) override {
    auto it = bytes.find(id);
    if (it == bytes.end()) return {};
    return {it->second.data(), uint32_t(it->second.size())};
  }
  std::map<uint16_t, std::vector<uint8_t>> bytes;
};

// A recording device and a texture cache to build and draw with, and
// fixture assets installed as the asset source.
class RenderTest : public ::testing::Test {
 protected:
  RenderTest() : run_([this](app::RunState& s) { s.assetSource = &fixtures; }) {}

  // Caustic frames 107 ... 138, the glow 149, sea grass 162.
  void AddTextureFixtures() {
    for (uint16_t id = 107; id <= 138; ++id) fixtures.bytes[id] = Tga(4, 4, uint8_t(id));
    fixtures.bytes[149] = Tga(4, 4, 255);
    fixtures.bytes[162] = Tga(4, 4, 128);
  }

  gfx::Ref<gfx::VertexBuffer> NewVertexBuffer(uint32_t vertices) {
    gfx::Ref<gfx::VertexBuffer> b;
    device.CreateVertexBuffer(vertices * 32, gfx::Usage::WRITEONLY, 0, gfx::Pool::MANAGED, b.Put());
    return b;
  }
  gfx::Ref<gfx::IndexBuffer> NewIndexBuffer(uint32_t triangles) {
    gfx::Ref<gfx::IndexBuffer> b;
    device.CreateIndexBuffer(triangles * 6, gfx::Usage::WRITEONLY, gfx::Format::INDEX16,
                             gfx::Pool::MANAGED, b.Put());
    return b;
  }
  gfx::Ref<gfx::Texture> NewTexture() {
    gfx::Ref<gfx::Texture> t;
    device.CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::MANAGED, t.Put());
    return t;
  }
  // Each node holds the only references to buffers and texture of its own.
  void FillMesh(scene::MeshNode& node, uint32_t vertices, uint32_t triangles) {
    node.vertices = {NewVertexBuffer(vertices), vertices};
    node.indices = {NewIndexBuffer(triangles), triangles};
    node.texture = NewTexture();
    node.primitiveType = gfx::PrimitiveType::TRIANGLELIST;
  }
  void FillFish(scene::MorphMeshNode& node, uint32_t vertices, uint32_t triangles) {
    for (auto& frame : node.frames) frame = {NewVertexBuffer(vertices), vertices};
    node.indices = {NewIndexBuffer(triangles), triangles};
    node.texture = NewTexture();
  }
  void FillShark(scene::KeyframeMeshNode& node, uint32_t vertices, uint32_t triangles) {
    for (int i = 0; i < 4; ++i) node.poses[i] = {NewVertexBuffer(vertices), vertices};
    node.poses[4] = node.poses[0];
    node.indices = {NewIndexBuffer(triangles), triangles};
    node.texture = NewTexture();
  }

  // Index of the n-th call (from `from`) whose text starts with prefix; -1 if none.
  long FindCall(const std::string& prefix, size_t from = 0) const {
    const auto& calls = device.Calls();
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i].Text().rfind(prefix, 0) == 0) return long(i);
    return -1;
  }
  // Render state in effect before call `index`: the last set value, else `initial`.
  uint32_t StateBefore(size_t index, gfx::RenderState state, uint32_t initial) const {
    return StateSetBetween(0, index, state, initial);
  }
  // The last value set in calls [from, index), else `initial`.
  uint32_t StateSetBetween(size_t from, size_t index, gfx::RenderState state,
                           uint32_t initial) const {
    uint32_t value = initial;
    const auto& calls = device.Calls();
    for (size_t i = from; i < index && i < calls.size(); ++i)
      if (calls[i].name == "SetRenderState" && calls[i].args[0] == double(uint32_t(state)))
        value = uint32_t(calls[i].args[1]);
    return value;
  }
  // The last value of a one-argument call (SetPassCull ...) in calls
  // [from, index), else `initial`.
  uint32_t ArgSetBetween(size_t from, size_t index, const char* call, uint32_t initial) const {
    uint32_t value = initial;
    const auto& calls = device.Calls();
    for (size_t i = from; i < index && i < calls.size(); ++i)
      if (calls[i].name == call) value = uint32_t(calls[i].args[0]);
    return value;
  }
  uint32_t StageStateBefore(size_t index, uint32_t stage, gfx::TextureStageState state,
                            uint32_t initial) const {
    uint32_t value = initial;
    const auto& calls = device.Calls();
    for (size_t i = 0; i < index && i < calls.size(); ++i)
      if (calls[i].name == "SetTextureStageState" && calls[i].args[0] == stage &&
          calls[i].args[1] == double(uint32_t(state)))
        value = uint32_t(calls[i].args[2]);
    return value;
  }
  template <typename T>
  static const std::vector<uint8_t>& BytesOf(T* buffer) {
    return dynamic_cast<fakes::MemVertexBuffer&>(*buffer).bytes;
  }

  fakes::RecordingDevice device{640, 480};
  assets::TextureCache cache;
  FixtureAssets fixtures;

 private:
  app::RunStateScope run_;  // last: the state goes back before the objects go
};

inline std::vector<float> Reg(const fakes::DrawRecord& d, uint32_t r) {
  return {d.constants[r * 4], d.constants[r * 4 + 1], d.constants[r * 4 + 2],
          d.constants[r * 4 + 3]};
}
inline std::vector<float> V4(float x, float y, float z, float w) { return {x, y, z, w}; }

}  // namespace render_test
