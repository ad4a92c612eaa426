// Motion paths: placement at given times, the figure eight's extent and
// heading, and the camera path's three speed regimes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "app/run_state.h"
#include "scene/camera.h"
#include "scene/paths.h"
#include "scene/scene_node.h"

namespace scene {
namespace {

constexpr float kPi = 3.14159265f;
// Marks a case whose heading is not checked. NaN equals nothing, itself included, so the test has
// to ask std::isnan.
constexpr float kNoHeading = std::numeric_limits<float>::quiet_NaN();

// Vectors are rows here, so the translation sits in the fourth row of the matrix.
core::Vec3 Position(const core::Matrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// World of a node with an identity base at scene time t, seen by camera.
core::Matrix ApplyAt(const DS_AnimationBase& path, float t, const Camera* camera = nullptr) {
  // A fresh node per call, so nothing is carried from one time to the next. The device in the
  // context is null: the paths must place a node without it.
  SceneNode node;
  path.Apply(&node, {nullptr, camera, t});
  return node.world;
}

class PathTest : public ::testing::Test {
 protected:
  // What a test changes goes back with it.
  const app::RunStateScope run_{app::CurrentRunState()};
};

TEST_F(PathTest, FactoryMakesKindsTwoToFiveOnly) {
  const core::Vec3 c{1, 2, 3};
  for (int kind : {-1, 0, 1, 6, 100}) EXPECT_EQ(CreateAnimation(kind, c, 1, 1), nullptr) << kind;
  auto lemniscate = CreateAnimation(2, c, 4, 5);
  auto ellipse = CreateAnimation(3, c, 4, 5);
  auto kicking = CreateAnimation(4, c, 4, 5);
  auto aroundCam = CreateAnimation(5, c, 4, 5);
  EXPECT_NE(dynamic_cast<LemniscateB*>(lemniscate.get()), nullptr);
  EXPECT_NE(dynamic_cast<EllipseS*>(ellipse.get()), nullptr);
  EXPECT_EQ(dynamic_cast<EllipseKicking*>(ellipse.get()), nullptr);
  EXPECT_NE(dynamic_cast<EllipseKicking*>(kicking.get()), nullptr);
  EXPECT_NE(dynamic_cast<EllipseAroundCam*>(aroundCam.get()), nullptr);
  EXPECT_EQ(aroundCam->a, 4);
  EXPECT_EQ(aroundCam->b, 5);
  EXPECT_EQ(aroundCam->centre.z, 3);
  EXPECT_EQ(aroundCam->speed, 0);
}

TEST_F(PathTest, CloneKeepsClassAndShapeButNotSpeed) {
  for (int kind = 2; kind <= 5; ++kind) {
    auto path = CreateAnimation(kind, {1, 2, 3}, 4, 5);
    path->SetSpeed(0.7f);
    EXPECT_EQ(path->speed, 0.7f);
    auto copy = path->Clone();
    EXPECT_EQ(typeid(*copy), typeid(*path));
    // The speed is left behind, so whoever clones a path has to call SetSpeed on the copy.
    EXPECT_EQ(copy->speed, 0);
    EXPECT_EQ(copy->a, 4);
    EXPECT_EQ(copy->b, 5);
    EXPECT_EQ(copy->centre.x, 1);
    EXPECT_EQ(copy->centre.y, 2);
  }
}

struct PlacementCase {
  const char* name;
  int kind;
  core::Vec3 centre;
  float a, b, speed, t;
  core::Vec3 position;
  float heading;  // yaw of the world matrix (identity base), or NaN
};

TEST_F(PathTest, PlacementAtGivenTimes) {
  // With angle = speed * t the ellipse gives x = centre.x + a * sin(angle) and z = centre.z + b *
  // cos(angle): the quarter case is 1 + 4 = 5 and 3 + 0 = 3, and backwards 1 - 4 = -3 with heading
  // -pi/2 + pi = pi/2. The kicking rows pass centre (9, 9, 9) and still expect the origin at t =
  // 0, so the centre must have no effect there.
  const PlacementCase cases[] = {
      {"ellipse start", 3, {-14, 4, -4}, 12, 12, 0.15f, 0, {-14, 4, 8}, 0},
      {"ellipse quarter", 3, {1, 2, 3}, 4, 5, 1, kPi / 2, {5, 2, 3}, kPi / 2},
      // Backwards: turned by pi so that it still swims head first.
      {"ellipse backwards", 3, {1, 2, 3}, 4, 5, -1, kPi / 2, {-3, 2, 3}, kPi / 2},
      {"figure eight start", 2, {0, 0, 20}, 15, 15, 0.12f, 0, {0, 0, 35}, -kPi / 2 + 1.57f},
      {"figure eight crossing", 2, {0, 0, 20}, 15, 15, 1, kPi / 2, {0, 0, 20}, kNoHeading},
      {"figure eight far end", 2, {0, 0, 20}, 15, 15, 1, kPi, {0, 0, 5}, kNoHeading},
      {"kicking start", 4, {9, 9, 9}, 3, 3, 5, 0, {0, 0, 0}, kNoHeading},
      {"kicking quarter", 4, {9, 9, 9}, 3, 3, 5, 1.5f * kPi, {-5, 0, 10}, kNoHeading},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = CreateAnimation(c.kind, c.centre, c.a, c.b);
    path->SetSpeed(c.speed);
    const core::Matrix w = ApplyAt(*path, c.t);
    const core::Vec3 p = Position(w);
    EXPECT_NEAR(p.x, c.position.x, 1e-4);
    EXPECT_NEAR(p.y, c.position.y, 1e-4);
    EXPECT_NEAR(p.z, c.position.z, 1e-4);
    EXPECT_EQ(w.m[3][3], 1.0f);
    if (!std::isnan(c.heading)) {
      EXPECT_NEAR(w.m[0][0], std::cos(c.heading), 1e-5);
      // The figure eight starts at -pi/2 + 1.57, about -0.0008 rather than 0; the tolerance of
      // 1e-5 is tight enough to tell the two apart.
      EXPECT_NEAR(w.m[0][2], -std::sin(c.heading), 1e-5);
      EXPECT_NEAR(w.m[1][1], 1.0f, 1e-6);
    }
  }
}

TEST_F(PathTest, PathStartsFromTheBaseMatrix) {
  SceneNode node;
  node.base = core::Multiply(core::Scaling(0.0055f, 0.0055f, 0.0055f),
                             core::RotationY(180 * 2 * 3.1415927f / 360));
  auto path = CreateAnimation(3, {-14, 4, -4}, 12, 12);
  path->SetSpeed(0.15f);
  path->Apply(&node, {nullptr, nullptr, 0});
  // At time 0 the heading is 0, so the path adds no turn and the first three rows must equal the
  // base exactly.
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 4; ++col) EXPECT_EQ(node.world.m[r][col], node.base.m[r][col]);
  EXPECT_FLOAT_EQ(node.world.m[3][2], 8);
}

TEST_F(PathTest, FigureEightStaysInItsBoundsAndFacesItsWay) {
  auto path = CreateAnimation(2, {0, 0, 20}, 15, 15);
  path->SetSpeed(0.12f);
  // One full turn of the angle: 2 * pi / 0.12 is about 52.4, so 2000 steps sample it every 0.026.
  const float period = 2 * kPi / 0.12f;
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  const int steps = 2000;
  for (int i = 0; i < steps; ++i) {
    const float t = period * i / steps;
    const core::Matrix w = ApplyAt(*path, t);
    const core::Vec3 p = Position(w);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
    EXPECT_EQ(p.y, 0);
    // The -X axis of the model points along the direction of travel.
    const core::Vec3 next = Position(ApplyAt(*path, t + 0.01f));
    // The short chord to the position 0.01 later stands in for the tangent. A dot product above
    // 0.99 lets the two directions differ by about 8 degrees.
    core::Vec3 travel = core::Normalize(core::Subtract(next, p));
    const core::Vec3 minusX = core::Normalize({-w.m[0][0], -w.m[0][1], -w.m[0][2]});
    EXPECT_GT(core::Dot(travel, minusX), 0.99f) << "t = " << t;
  }
  // The figure reaches half of a to either side, 15 / 2 = 7.5, but the whole of b in depth, 20 -
  // 15 = 5 to 20 + 15 = 35. The 1e-4 allows for float rounding.
  EXPECT_GE(minX, -7.5f - 1e-4f);
  EXPECT_LE(maxX, 7.5f + 1e-4f);
  EXPECT_GE(minZ, 5 - 1e-4f);
  EXPECT_LE(maxZ, 35 + 1e-4f);
  // And it reaches them.
  EXPECT_LT(minX, -7.49f);
  EXPECT_GT(maxX, 7.49f);
  EXPECT_LT(minZ, 5.01f);
  EXPECT_GT(maxZ, 34.99f);
}

TEST_F(PathTest, AroundCamFollowsTheEyeInThreeSpeedRegimes) {
  Camera camera;
  camera.InitCamera({1, 2, 3}, {0, 0.5f, 8}, {0, 1, 0});
  struct Case {
    float speed;
    float xOffset;   // from the eye, at T = 2
    float scale;     // the base (scaling 2) is used only when moving forward
    float heading;
  };
  // The heading at rest is 3.14 and not kPi: sin(3.14) is about 0.0016, which the 1e-5 tolerance
  // tells from 0.
  const Case cases[] = {
      {0.1f, 10 * std::sin(0.2f), 2, 0.2f},
      {0.0f, 0, 1, 3.14f},
      {-0.1f, -10 * std::sin(0.2f), 1, 3.14f - 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    auto path = CreateAnimation(5, {0, 1.4f, 0}, 10, 5);
    path->SetSpeed(c.speed);
    SceneNode node;
    // A scaling of 2 shows whether the base was used: m[0][0] is 2 * cos(0.2), about 1.96, going
    // forward, but about -1 at rest.
    node.base = core::Scaling(2, 2, 2);
    path->Apply(&node, {nullptr, &camera, 2});
    const core::Vec3 p = Position(node.world);
    EXPECT_NEAR(p.x, 1 + c.xOffset, 1e-5);
    EXPECT_NEAR(p.y, 2 + 1.4f, 1e-6);
    EXPECT_NEAR(p.z, 3 + 5 * std::cos(c.speed * 2), 1e-5);
    EXPECT_NEAR(node.world.m[0][0], c.scale * std::cos(c.heading), 1e-5);
    EXPECT_NEAR(node.world.m[0][2], -c.scale * std::sin(c.heading), 1e-5);
  }
  // The ellipse travels with the eye.
  auto path = CreateAnimation(5, {0, 1.4f, 0}, 10, 5);
  path->SetSpeed(0.1f);
  const core::Vec3 before = Position(ApplyAt(*path, 2, &camera));
  // The eye is moved after the path was used, so the path must read it at each Apply and not keep
  // a copy.
  camera.eye = {11, 2, 3};
  const core::Vec3 after = Position(ApplyAt(*path, 2, &camera));
  EXPECT_FLOAT_EQ(after.x - before.x, 10);
  EXPECT_FLOAT_EQ(after.z, before.z);
}

}  // namespace
}  // namespace scene
