#include <gtest/gtest.h>

#include <cmath>

#include "core/crt_rand.h"
#include "core/math.h"

using namespace core;

namespace {

void ExpectMatrix(const Matrix& m, const float (&e)[16], float tol = 1e-6f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i / 4][i % 4], e[i], tol) << "element " << i;
}

TEST(Math, KitFunctionsMatchHandComputedValues) {
  struct Case {
    const char* name;
    Matrix m;
    float expected[16];
  };
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  Case cases[] = {
      {"Identity", Identity(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"Scaling", Scaling(2, 3, 4), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
      {"Translation", Translation(1, 2, 3), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
      {"RotationY", RotationY(0.5f), {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}},
      {"RotationZ", RotationZ(0.5f), {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      // Scaling first, then translation: row vectors apply the left matrix first.
      {"Multiply", Multiply(Scaling(2, 2, 2), Translation(1, 0, 0)),
       {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1}},
      {"Transpose", Transpose(Translation(1, 2, 3)), {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}},
      // Eye on +z looking at the origin: the view is a translation by -5 in z.
      {"LookAtRH", LookAtRH({0, 0, 5}, {0, 0, 0}, {0, 1, 0}),
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}},
      // fov 90 degrees, aspect 2, near 1, far 101.
      {"PerspectiveFovRH", PerspectiveFovRH(1.5707964f, 2.0f, 1.0f, 101.0f),
       {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.01f, -1, 0, 0, -1.01f, 0}},
  };
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    ExpectMatrix(cs.m, cs.expected, 1e-6f);
  }
}

TEST(Math, InverseUndoesAGeneralMatrixAndRefusesSingular) {
  Matrix m = Multiply(Multiply(RotationY(0.7f), Scaling(2, 3, 0.5f)), Translation(4, -2, 9));
  m.m[0][3] = 0.1f;  // make it projective, not just affine
  Matrix inv;
  float det = 0;
  ASSERT_TRUE(Inverse(m, &inv, &det));
  Matrix id = Multiply(m, inv);
  const float e[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ExpectMatrix(id, e, 1e-5f);

  Matrix singular = Scaling(1, 0, 1);
  Matrix untouched = Translation(7, 7, 7);
  EXPECT_FALSE(Inverse(singular, &untouched));
  EXPECT_EQ(untouched.m[3][0], 7.0f);
}

TEST(Math, TransformsAndPlanes) {
  // Projection divides by w.
  Matrix p = PerspectiveFovRH(1.5707964f, 1.0f, 1.0f, 101.0f);
  Vec3 v = Vec3TransformCoord({1, 1, -2}, p);
  EXPECT_NEAR(v.x, 0.5f, 1e-6f);
  EXPECT_NEAR(v.y, 0.5f, 1e-6f);
  EXPECT_NEAR(v.z, (-2 * -1.01f - 1.01f) / 2, 1e-6f);

  Vec4 w = Vec4Transform({1, 2, 3, 1}, Translation(1, 1, 1));
  EXPECT_FLOAT_EQ(w.x, 2);
  EXPECT_FLOAT_EQ(w.z, 4);
  EXPECT_FLOAT_EQ(w.w, 1);

  Plane pl = PlaneFromPointNormal({0, 3, 0}, {0, 1, 0});
  EXPECT_FLOAT_EQ(pl.d, -3);
  EXPECT_FLOAT_EQ(PlaneDotCoord(pl, {5, 10, 2}), 7);
  Vec3 hit;
  ASSERT_TRUE(PlaneIntersectLine(pl, {1, 0, 1}, {1, 6, 3}, &hit));
  EXPECT_FLOAT_EQ(hit.x, 1);
  EXPECT_FLOAT_EQ(hit.y, 3);
  EXPECT_FLOAT_EQ(hit.z, 2);
  EXPECT_FALSE(PlaneIntersectLine(pl, {0, 1, 0}, {5, 1, 0}, &hit));  // parallel
}

TEST(CrtRand, MatchesTheRuntimeSequence) {
  // The Microsoft run-time's first values from the initial state 1 and after srand(0).
  CrtSrand(1);
  EXPECT_EQ(CrtRand(), 41);
  EXPECT_EQ(CrtRand(), 18467);
  EXPECT_EQ(CrtRand(), 6334);
  CrtSrand(0);
  EXPECT_EQ(CrtRand(), 38);
  EXPECT_EQ(CrtRand(), 7719);
  CrtSrand(1);
}

}  // namespace

#include "core/fmath.h"
#include "core/math.h"

namespace {

TEST(Fmath, AgreesWithTheLibraryToTheLastBits) {
  // Our own functions exist so both builds compute the same bits; they must
  // still be the functions they claim to be.
  for (double x = -200.0; x <= 200.0; x += 0.0137) {
    EXPECT_NEAR(core::SinD(x), std::sin(x), 4e-16 * std::max(1.0, std::fabs(std::sin(x))));
    EXPECT_NEAR(core::CosD(x), std::cos(x), 4e-16 * std::max(1.0, std::fabs(std::cos(x))));
    double t = std::tan(x);
    if (std::fabs(t) < 1e6) {
      EXPECT_NEAR(core::TanD(x), t, 1e-15 * std::max(1.0, t * t));
    }
  }
  struct Case {
    double x, sin, cos;
  } exact[] = {{0.0, 0.0, 1.0}, {-0.0, -0.0, 1.0}};
  for (auto& c : exact) {
    EXPECT_EQ(core::SinD(c.x), c.sin);
    EXPECT_EQ(core::CosD(c.x), c.cos);
  }
  EXPECT_TRUE(std::isnan(core::SinD(INFINITY)));
  EXPECT_TRUE(std::isnan(core::CosD(NAN)));
  // Float forms round the double once: within half a float ulp of the truth.
  for (float f : {0.5f, 1.0471976f / 2, 3.1415927f, 100.25f, -7.75f})
    EXPECT_EQ(core::Sin(f), static_cast<float>(std::sin(double(f))));
}

}  // namespace
