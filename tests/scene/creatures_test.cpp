// Creature animation: fish weights and shark key poses at given times, and
// the streams each creature binds for its draw.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/scene_node.h"
#include "tests/fakes/recording_device.h"

namespace scene {
namespace {

constexpr float kPi = 3.14159265f;

// With s = sin(5t + phase), frame 0 gets the positive part of s, frame 2 the negative part, and
// the middle frame 1 - |s|. At t = pi / 30, s is 0.5 and the weights are 0.5, 0.5, 0. They add up
// to 1, so the blended mesh keeps its size.
TEST(Creatures, FishWeightsFollowTheSine) {
  struct Case {
    float t;
    float w0, w1, w2;
  };
  const Case cases[] = {
      {0, 0, 1, 0},                       // middle pose
      {kPi / 10, 1, 0, 0},                // s = 1: frame 0
      {kPi / 30, 0.5f, 0.5f, 0},          // s = 0.5
      {3 * kPi / 10, 0, 0, 1},            // s = -1: frame 2
      {kPi / 5 + kPi / 30, 0, 0.5f, 0.5f},  // s = -0.5
  };
  MorphMeshNode fish;
  fish.SetSwimRate(2.5f, 0);
  // The angular rate is twice the swim rate passed in, which is the 5 behind the times in the
  // table.
  EXPECT_EQ(fish.angularRate, 5.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    fish.UpdateWeights(c.t);
    EXPECT_NEAR(fish.weights[0], c.w0, 1e-6);
    EXPECT_NEAR(fish.weights[1], c.w1, 1e-6);
    EXPECT_NEAR(fish.weights[2], c.w2, 1e-6);
    EXPECT_EQ(fish.weights[3], 0);
    EXPECT_FLOAT_EQ(fish.weights[0] + fish.weights[1] + fish.weights[2], 1);
  }
  // The phase shifts the beat.
  fish.SetSwimRate(2.5f, kPi / 2);
  fish.UpdateWeights(0);
  EXPECT_FLOAT_EQ(fish.weights[0], 1);
}

// With v = rate * t + phase, the pose is floor(v) modulo 4 and the blend is the fraction above the
// floor. For 0.8 * 4.375 = 3.5 that is pose 3, half way to pose 0. For v = -4.5 the floor is -5,
// which wraps to pose 3 with 0.5.
TEST(Creatures, SharkKeyPoses) {
  struct Case {
    const char* name;
    float rate, phase, t;
    int32_t k;
    float f;
  };
  const Case cases[] = {
      {"shark 1 at 0", 0.9f, 2.0f, 0, 2, 0},
      {"shark 2 at 0", 0.8f, 0, 0, 0, 0},
      {"shark 2 half way from 3 to 0", 0.8f, 0, 4.375f, 3, 0.5f},
      {"integer v", 1, 0, 6, 2, 0},
      {"inside a pose", 1, 0.25f, 9, 1, 0.25f},
      // Negative v runs the loop backwards rather than selecting no pose.
      {"negative v", 1, 0, -0.25f, 3, 0.75f},
      {"negative v, several poses", 1, 0, -4.5f, 3, 0.5f},
      {"negative integer v", 1, 0, -2, 2, 0},
  };
  KeyframeMeshNode shark;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shark.SetKeyframeRate(c.rate, c.phase);
    EXPECT_EQ(shark.poseRate, c.rate);
    shark.UpdateKeyframe(c.t);
    EXPECT_EQ(shark.poseIndex, c.k);
    EXPECT_NEAR(shark.blend[0], 1 - c.f, 1e-6);
    EXPECT_NEAR(shark.blend[1], c.f, 1e-6);
  }
  // Far out in time the pose stays in range.
  shark.SetKeyframeRate(1, 0);
  // This time is beyond the range of a 32-bit integer, so the wrap must hold without relying on
  // such a conversion. Only the range is checked.
  shark.UpdateKeyframe(3e9f);
  EXPECT_GE(shark.poseIndex, 0);
  EXPECT_LE(shark.poseIndex, 3);
  // NaN has no floor to wrap, so it must fall back to pose 0 to keep the index usable for the pose
  // array.
  shark.UpdateKeyframe(std::nanf(""));
  EXPECT_EQ(shark.poseIndex, 0);
}

class BindTest : public ::testing::Test {
 protected:
  // Gives the stream a real buffer and returns its serial, the number by which the recorded call
  // texts identify it.
  uint32_t Fill(assets::VertexStream& s) {
    s.vertexCount = 1;
    device.CreateVertexBuffer(32, 0, 0, gfx::Pool::MANAGED, s.buffer.Put());
    return fakes::RecordingDevice::SerialOf(s.buffer.Get());
  }
  uint32_t Fill(assets::IndexHolder& h) {
    h.triangleCount = 1;
    // Six bytes hold three 16-bit indices, one triangle.
    device.CreateIndexBuffer(6, 0, gfx::Format::INDEX16, gfx::Pool::MANAGED, h.buffer.Put());
    return fakes::RecordingDevice::SerialOf(h.buffer.Get());
  }
  // The closing 32 is the stride and matches the vertex size used in Fill.
  static std::string Stream(int stream, uint32_t serial) {
    return "SetStreamSource(" + std::to_string(stream) + "," + std::to_string(serial) + ",32)";
  }
  static std::string Indices(uint32_t serial) {
    return "SetIndices(" + std::to_string(serial) + ",0)";
  }
  fakes::RecordingDevice device;
};

TEST_F(BindTest, FishBindsItsThreeFrames) {
  MorphMeshNode fish;
  const uint32_t ib = Fill(fish.indices);
  uint32_t frames[3];
  for (int k = 0; k < 3; ++k) frames[k] = Fill(fish.frames[k]);
  // Creating the buffers was recorded too, so the log is cleared to leave just the binding calls.
  device.ClearCalls();
  fish.BindFrameStreams(&device);
  EXPECT_EQ(device.CallTexts(), (std::vector<std::string>{Indices(ib), Stream(0, frames[0]),
                                                          Stream(1, frames[1]),
                                                          Stream(2, frames[2])}));
}

TEST_F(BindTest, SharkBindsPoseKAndTheNext) {
  KeyframeMeshNode shark;
  const uint32_t ib = Fill(shark.indices);
  uint32_t poses[4];
  for (int k = 0; k < 4; ++k) poses[k] = Fill(shark.poses[k]);
  // Repeats the first pose at the end, so pose 3 finds its successor at index 4.
  shark.poses[4] = shark.poses[0];
  shark.SetKeyframeRate(1, 0);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // At rate 1 the time k + 0.5 lies inside pose k. For k = 3 the streams must be poses 3 and 0,
    // the wrap at the end of the loop.
    shark.UpdateKeyframe(k + 0.5f);
    device.ClearCalls();
    shark.BindPoseStreams(&device);
    EXPECT_EQ(device.CallTexts(),
              (std::vector<std::string>{Indices(ib), Stream(0, poses[k]),
                                        Stream(1, poses[(k + 1) % 4])}));
  }
}

}  // namespace
}  // namespace scene
