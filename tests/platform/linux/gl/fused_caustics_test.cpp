// The caustic light added by the lit pass (the OpenGL device's added light)
// against the lit pass followed by the additive caustic pass: the same
// pixels, drawn on the real device from the real seabed and sand.
#include <gtest/gtest.h>

#include "assets/fsf_mesh.h"
#include "assets/texture_loader.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/scene_node.h"
#include "tests/platform/linux/gl/gl_test_context.h"

namespace {

// Draws one seabed mesh on a real device by two routes and requires identical colour. SetUp loads
// the mesh and fixes camera and filters, and Draw renders a frame either with the caustics added
// inside the static pass or with a separate caustic pass after it. The test compares both
// readbacks, then draws once more without caustics to prove that they were visible at all.
class FusedCaustics : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = gltest::MakeDevice(kWidth, kHeight);
    ASSERT_NE(device_, nullptr) << "no OpenGL 3.3 device: run under xvfb-run";
    ASSERT_EQ(assets::LoadMeshResource(device_, 140, &seabed_.vertices, &seabed_.indices), S_OK);
    assets::CreateTextureFromResource(device_, 141, seabed_.texture.Put(), true);
    seabed_.primitiveType = gfx::PrimitiveType::TRIANGLELIST;
    // Low over the seabed, looking along it: the caustic fog runs out mid-picture.
    camera_.InitCamera({0, -4, -30}, {0, -7, 10}, scene::kCameraUp);
    camera_.SetProjection(kWidth, kHeight, scene::ViewKind::Center);
    // The mesh stands at the world origin, so the camera's view alone serves as its world-view
    // matrix.
    seabed_.worldView = camera_.view;
    seabed_.worldViewProjection = core::Multiply(camera_.view, camera_.projection);
    device_->SetTransform(gfx::TransformState::PROJECTION, &camera_.projection);
    device_->SetRenderState(gfx::RenderState::CULLMODE, gfx::CULL::NONE);
    for (auto filter : {gfx::TextureStageState::MINFILTER, gfx::TextureStageState::MAGFILTER,
                        gfx::TextureStageState::MIPFILTER})
      device_->SetTextureStageState(0, filter, gfx::TEXF::LINEAR);
  }
  void TearDown() override {
    // The renderer was created from the device, so it goes before the device is released.
    renderer_.reset();
    seabed_ = {};  // its buffers and texture go before their device
    gfx::SafeRelease(device_);
  }
  std::vector<uint8_t> Draw(int32_t brightness, float t, bool fused) {
    renderer_ =
        render::CreateRenderer(device_, 107, render::kDeepColour, render::kLightColour, brightness);
    renderer_->SetupRendererDevice();
    renderer_->UpdateRenderer({device_, &camera_, t});
    // The one-pass route depends on this capability; without it the comparison would not exercise
    // the added light.
    EXPECT_TRUE(renderer_->addedLight);
    scene::MeshNode* list[] = {&seabed_};
    renderer_->DrawBackground();
    renderer_->DrawStaticPass(list, fused);
    if (!fused) renderer_->DrawStaticCausticPass(list);
    return device_->ReadBackBufferRGBA();
  }

  static constexpr uint32_t kWidth = 160, kHeight = 120;
  gl::GlDevice* device_ = nullptr;
  scene::Camera camera_;
  scene::MeshNode seabed_;
  std::unique_ptr<render::Renderer> renderer_;
};

TEST_F(FusedCaustics, SamePixelsAsTheAdditivePass) {
  struct Case {
    int32_t brightness;
    float t;
  } cases[] = {{3, 0.5f}, {9, 2.25f}, {2, 7.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "brightness " << c.brightness << ", T " << c.t);
    const std::vector<uint8_t> twoPasses = Draw(c.brightness, c.t, false);
    const std::vector<uint8_t> onePass = Draw(c.brightness, c.t, true);
    // Reuses the renderer left by the second Draw, so brightness and time match the frames being
    // compared.
    const std::vector<uint8_t> litOnly = [&] {
      renderer_->DrawBackground();
      scene::MeshNode* list[] = {&seabed_};
      renderer_->DrawStaticPass(list);
      return device_->ReadBackBufferRGBA();
    }();
    // Four bytes per pixel, 160 * 120 * 4 = 76800; a fatal check, because the loop below indexes
    // all three buffers by this size.
    ASSERT_EQ(twoPasses.size(), size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(onePass.size(), twoPasses.size());
    int differing = 0, lit = 0;
    for (size_t i = 0; i < twoPasses.size(); i += 4) {
      // Counts channels, not pixels, and skips alpha.
      for (size_t k = 0; k < 3; ++k) differing += onePass[i + k] != twoPasses[i + k];
      lit += litOnly[i] != twoPasses[i] || litOnly[i + 1] != twoPasses[i + 1];
    }
    EXPECT_EQ(differing, 0);
    // More than 1920 of the 19200 pixels must change in red or green, otherwise two pictures
    // without caustics would pass as equal.
    EXPECT_GT(lit, int(kWidth * kHeight / 10)) << "the caustics show on the seabed";
  }
}

}  // namespace
