// Camera: projections of the single screen and the two panorama halves, the
// sway of the eye, the once-per-process offset and the build's device set-up.
#include "scene/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/run_state.h"
#include "core/crt_rand.h"
#include "tests/fakes/recording_device.h"

namespace scene {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  // What a test changes goes back with it.
  const app::RunStateScope run_{app::CurrentRunState()};
};

// The halves use a narrower angle and an off-center frustum. A point straight ahead has x = 0, and
// its screen x is -m20: +1 for the left half, its right edge, and -1 for the right half, its left
// edge. The two pictures therefore meet at the middle of the scene.
TEST_F(CameraTest, ProjectionPerViewKind) {
  // The angles are 60 and 42 degrees, halved: cot 30 is about 1.7321 and cot 21 about 2.6051.
  // Dividing the latter by the 4:3 aspect gives the 1.9538 expected for the halves.
  const float cot30 = 1 / std::tan(1.0471976f / 2), cot21 = 1 / std::tan(0.7330383f / 2);
  // With the near plane at 1 and the far plane at 2000, the depth scale far / (near - far) and the
  // depth offset near * far / (near - far) are the same number, about -1.0005, so one constant
  // serves both checks.
  const float farTerm = 2000.0f / (1 - 2000.0f);
  struct Case {
    ViewKind kind;
    const char* label;
    float m00, m11, m20;
  };
  const Case cases[] = {
      {ViewKind::Center, "center", cot30 / 1.3333334f, cot30, 0},
      {ViewKind::Left, "left", 1.9538167f, cot21, -1},
      {ViewKind::Right, "right", 1.9538167f, cot21, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Camera camera;
    camera.SetProjection(800, 600, c.kind);
    const core::Matrix& p = camera.projection;
    EXPECT_STREQ(camera.label, c.label);
    EXPECT_NEAR(p.m[0][0], c.m00, 1e-6);
    EXPECT_FLOAT_EQ(p.m[1][1], c.m11);
    EXPECT_FLOAT_EQ(p.m[2][0], c.m20);
    EXPECT_FLOAT_EQ(p.m[2][2], farTerm);
    EXPECT_EQ(p.m[2][3], -1);
    EXPECT_FLOAT_EQ(p.m[3][2], farTerm);
    EXPECT_EQ(p.m[3][0], 0);
    EXPECT_EQ(p.m[3][3], 0);
  }
  Camera center;
  center.SetProjection(800, 600, ViewKind::Center);
  const core::Matrix expected = core::PerspectiveFovRH(1.0471976f, 800.0f / 600.0f, 1, 2000);
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) EXPECT_EQ(center.projection.m[r][col], expected.m[r][col]);
}

TEST_F(CameraTest, LabelFollowsInitAndUnknownKindsKeepIt) {
  Camera camera;
  EXPECT_STREQ(camera.label, "not set");
  camera.SetProjection(800, 600, ViewKind::Left);
  // Left is set first so that both effects show: the label stays "left" while the sideways shift
  // goes from -1 back to 0.
  camera.SetProjection(800, 600, static_cast<ViewKind>(7));
  EXPECT_STREQ(camera.label, "left");  // unknown kinds get the center view, not a label
  EXPECT_FLOAT_EQ(camera.projection.m[2][0], 0);
  // InitCamera resets the label, so SetProjection has to come after it for the label to last.
  camera.InitCamera(kBuildEye, kBuildTarget, kCameraUp);
  EXPECT_STREQ(camera.label, "not set");
  const core::Matrix view = core::LookAtRH(kBuildEye, kBuildTarget, kCameraUp);
  EXPECT_EQ(camera.view.m[3][2], view.m[3][2]);
}

// The eye follows x = -10 sin u and z = 11 - 15 cos u at a constant height of 1. At u = 0 that is
// (0, 1, -4), not the build eye, so the first update already moves the camera.
TEST_F(CameraTest, EyeSwaysOnItsEllipse) {
  SetSwayOffset(0);
  Camera camera;
  camera.InitCamera(kBuildEye, kBuildTarget, kCameraUp);
  camera.UpdateCamera(0);
  EXPECT_EQ(camera.eye.x, 0);
  EXPECT_EQ(camera.eye.y, 1);
  EXPECT_EQ(camera.eye.z, -4);
  // The view matrix must be rebuilt from the swayed eye toward the unchanged target; moving the
  // eye alone would leave the picture still.
  const core::Matrix view = core::LookAtRH({0, 1, -4}, kBuildTarget, kCameraUp);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(camera.view.m[r][c], view.m[r][c]);
  EXPECT_EQ(camera.target.y, 0.5f);

  // Offset plus time a multiple of 15.3 pi: the same eye.
  SetSwayOffset(15.3f * 3.1415927f);
  camera.UpdateCamera(15.3f * 3.1415927f);
  EXPECT_NEAR(camera.eye.x, 0, 1e-4);
  EXPECT_NEAR(camera.eye.z, -4, 1e-4);

  // The extreme of the swing: b = pi / 2 gives u = 3.14 / 1.4.
  SetSwayOffset(0);
  camera.UpdateCamera(15.3f * 3.1415927f / 2);
  // Here u is about 2.243, which puts the eye near x = -7.83 and z = 20.34, on the far side of the
  // ellipse.
  EXPECT_NEAR(camera.eye.x, -10 * std::sin(3.14 / 1.4), 1e-4);
  EXPECT_NEAR(camera.eye.z, 11 - 15 * std::cos(3.14 / 1.4), 1e-4);
}

// Two cameras must share one offset, as two units showing halves of one picture would drift apart
// otherwise. Resetting the offset and seeding the generator first makes the drawn value
// predictable.
TEST_F(CameraTest, SwayOffsetIsDrawnOncePerProcess) {
  ResetSwayOffset();
  core::CrtSrand(1);
  Camera first, second;
  first.InitCamera(kBuildEye, kBuildTarget, kCameraUp);
  second.InitCamera(kBuildEye, kBuildTarget, kCameraUp);
  first.UpdateCamera(3);
  // Taken after the first camera has been updated, when the offset has been drawn. An unchanged
  // state after the second update proves that it reused the value.
  const uint32_t state = core::CrtRandState();
  second.UpdateCamera(3);
  EXPECT_EQ(core::CrtRandState(), state);  // nothing more drawn
  // The first number of seed 1 is 41.
  EXPECT_FLOAT_EQ(SwayOffset(), 41 / 32767.0f * 200);
  EXPECT_EQ(first.eye.x, second.eye.x);
  EXPECT_EQ(first.eye.z, second.eye.z);
}

TEST_F(CameraTest, SetupSceneDeviceOrder) {
  fakes::RecordingDevice device;
  Camera camera;
  // Starts from an eye and target unlike the build's, so the values checked below must come from
  // SetupSceneDevice itself.
  camera.InitCamera({9, 9, 9}, {0, 0, 0}, {0, 1, 0});
  SetupSceneDevice(&device, &camera, nullptr, 800, 600, ViewKind::Right);

  EXPECT_STREQ(camera.label, "right");
  EXPECT_EQ(camera.eye.z, -5);
  EXPECT_EQ(camera.target.z, 8);
  EXPECT_EQ(camera.target.y, 0.5f);
  const std::vector<std::string> expected = {
      "SetTransform(256)",          "SetTransform(3)",           "SetRenderState(22,1)",
      "SetTextureStageState(0,17,2)", "SetTextureStageState(0,16,2)",
      "SetTextureStageState(0,18,2)", "SetLight(0,3)",             "LightEnable(0,1)",
      "SetRenderState(137,1)"};
  // The whole log is compared, so an extra, missing or reordered device call fails, not just a
  // wrong value.
  EXPECT_EQ(device.CallTexts(), expected);
  const core::Matrix& world = device.TransformValue(gfx::TransformState::WORLD);
  const core::Matrix& projection = device.TransformValue(gfx::TransformState::PROJECTION);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(world.m[r][c], r == c ? 1 : 0);
      EXPECT_EQ(projection.m[r][c], camera.projection.m[r][c]);
    }
  const gfx::Light& light = device.LightValue(0);
  EXPECT_EQ(light.Type, gfx::LightType::DIRECTIONAL);
  const float diffuse[] = {light.Diffuse.r, light.Diffuse.g, light.Diffuse.b, light.Diffuse.a};
  const float specular[] = {light.Specular.r, light.Specular.g, light.Specular.b,
                            light.Specular.a};
  // White with alpha 0, expected for both the diffuse and the specular colour.
  const float expectedColour[] = {1, 1, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(diffuse[i], expectedColour[i]);
    EXPECT_EQ(specular[i], expectedColour[i]);
  }
  EXPECT_EQ(light.Ambient.r + light.Ambient.g + light.Ambient.b + light.Ambient.a, 0);
  // The light points to +x and downward. The vector is kept as given, with length sqrt 2, not
  // normalised.
  EXPECT_EQ(light.Direction.x, 1);
  EXPECT_EQ(light.Direction.y, -1);
  EXPECT_EQ(light.Direction.z, 0);
  EXPECT_EQ(light.Position.x + light.Position.y + light.Position.z, 0);
  EXPECT_EQ(light.Range + light.Falloff + light.Attenuation0 + light.Attenuation1 +
                light.Attenuation2 + light.Theta + light.Phi,
            0);
  EXPECT_TRUE(device.LightEnabled(0));
}

// A null device skips the device calls but not the camera work: label and eye are set just as with
// a device.
TEST_F(CameraTest, SetupSceneDeviceWithoutDeviceStillSetsTheCamera) {
  Camera camera;
  SetupSceneDevice(nullptr, &camera, nullptr, 800, 600, ViewKind::Center);
  EXPECT_STREQ(camera.label, "center");
  EXPECT_EQ(camera.eye.z, -5);
}

}  // namespace
}  // namespace scene
