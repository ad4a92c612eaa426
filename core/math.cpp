/*
 * Plain arithmetic on vectors, matrices and planes, with no state shared between calls. Transforms
 * are built as matrices, chained with Multiply, and applied to points or directions by the Vec3
 * and Vec4 functions. Results are returned by value; Inverse and PlaneIntersectLine instead report
 * through a bool whether a result exists and write *out only when it does. Angles are in radians,
 * and their sines and cosines come from core/fmath.h rather than the C library.
 */
#include "core/math.h"

#include "core/fmath.h"

#include <cmath>

namespace core {

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
// Divides by the length, so (3, 0, 4) with length 5 gives (0.6, 0, 0.8). The zero test avoids a
// division that would fill the result with NaN.
Vec3 Normalize(const Vec3& a) {
  float len = Length(a);
  if (len == 0.0f) return {};
  return Scale(a, 1.0f / len);
}

Matrix Identity() {
  Matrix r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

// Entry (i, j) is row i of a times column j of b, and order matters: Scaling(2, 2, 2) then
// Translation(1, 0, 0) takes x = 1 to 3, the reverse order takes it to 4. The sum goes into a
// local, so the result may be assigned back to a or b.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

Matrix Transpose(const Matrix& a) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

// Builds the transposed cofactors in inv, then divides them by the determinant. All of a is copied
// into s first, so out may point at a itself.
bool Inverse(const Matrix& a, Matrix* out, float* determinant) {
  // Cofactor expansion in double so that near-singular scene matrices keep
  // their precision; the result is rounded once.
  double s[16], inv[16];
  for (int i = 0; i < 16; ++i) s[i] = a.m[i / 4][i % 4];
  inv[0] = s[5] * s[10] * s[15] - s[5] * s[11] * s[14] - s[9] * s[6] * s[15] +
           s[9] * s[7] * s[14] + s[13] * s[6] * s[11] - s[13] * s[7] * s[10];
  inv[4] = -s[4] * s[10] * s[15] + s[4] * s[11] * s[14] + s[8] * s[6] * s[15] -
           s[8] * s[7] * s[14] - s[12] * s[6] * s[11] + s[12] * s[7] * s[10];
  inv[8] = s[4] * s[9] * s[15] - s[4] * s[11] * s[13] - s[8] * s[5] * s[15] +
           s[8] * s[7] * s[13] + s[12] * s[5] * s[11] - s[12] * s[7] * s[9];
  inv[12] = -s[4] * s[9] * s[14] + s[4] * s[10] * s[13] + s[8] * s[5] * s[14] -
            s[8] * s[6] * s[13] - s[12] * s[5] * s[10] + s[12] * s[6] * s[9];
  inv[1] = -s[1] * s[10] * s[15] + s[1] * s[11] * s[14] + s[9] * s[2] * s[15] -
           s[9] * s[3] * s[14] - s[13] * s[2] * s[11] + s[13] * s[3] * s[10];
  inv[5] = s[0] * s[10] * s[15] - s[0] * s[11] * s[14] - s[8] * s[2] * s[15] +
           s[8] * s[3] * s[14] + s[12] * s[2] * s[11] - s[12] * s[3] * s[10];
  inv[9] = -s[0] * s[9] * s[15] + s[0] * s[11] * s[13] + s[8] * s[1] * s[15] -
           s[8] * s[3] * s[13] - s[12] * s[1] * s[11] + s[12] * s[3] * s[9];
  inv[13] = s[0] * s[9] * s[14] - s[0] * s[10] * s[13] - s[8] * s[1] * s[14] +
            s[8] * s[2] * s[13] + s[12] * s[1] * s[10] - s[12] * s[2] * s[9];
  inv[2] = s[1] * s[6] * s[15] - s[1] * s[7] * s[14] - s[5] * s[2] * s[15] +
           s[5] * s[3] * s[14] + s[13] * s[2] * s[7] - s[13] * s[3] * s[6];
  inv[6] = -s[0] * s[6] * s[15] + s[0] * s[7] * s[14] + s[4] * s[2] * s[15] -
           s[4] * s[3] * s[14] - s[12] * s[2] * s[7] + s[12] * s[3] * s[6];
  inv[10] = s[0] * s[5] * s[15] - s[0] * s[7] * s[13] - s[4] * s[1] * s[15] +
            s[4] * s[3] * s[13] + s[12] * s[1] * s[7] - s[12] * s[3] * s[5];
  inv[14] = -s[0] * s[5] * s[14] + s[0] * s[6] * s[13] + s[4] * s[1] * s[14] -
            s[4] * s[2] * s[13] - s[12] * s[1] * s[6] + s[12] * s[2] * s[5];
  inv[3] = -s[1] * s[6] * s[11] + s[1] * s[7] * s[10] + s[5] * s[2] * s[11] -
           s[5] * s[3] * s[10] - s[9] * s[2] * s[7] + s[9] * s[3] * s[6];
  inv[7] = s[0] * s[6] * s[11] - s[0] * s[7] * s[10] - s[4] * s[2] * s[11] +
           s[4] * s[3] * s[10] + s[8] * s[2] * s[7] - s[8] * s[3] * s[6];
  inv[11] = -s[0] * s[5] * s[11] + s[0] * s[7] * s[9] + s[4] * s[1] * s[11] -
            s[4] * s[3] * s[9] - s[8] * s[1] * s[7] + s[8] * s[3] * s[5];
  inv[15] = s[0] * s[5] * s[10] - s[0] * s[6] * s[9] - s[4] * s[1] * s[10] +
            s[4] * s[2] * s[9] + s[8] * s[1] * s[6] - s[8] * s[2] * s[5];
  // Row 0 of a times column 0 of the cofactor table. For Scaling(2, 4, 5), inv[0] is 4 * 5 * 1 =
  // 20 and det is 2 * 20 = 40, so the first entry of the inverse is 20 / 40 = 0.5.
  double det = s[0] * inv[0] + s[1] * inv[4] + s[2] * inv[8] + s[3] * inv[12];
  // Stored before the singular test, so the caller gets it even when the result is false.
  if (determinant) *determinant = static_cast<float>(det);
  // Only an exact 0, an infinity or a NaN is refused; a tiny determinant still gives an inverse,
  // with large entries.
  if (det == 0.0 || !std::isfinite(det)) return false;
  for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
  return true;
}

Matrix Scaling(float sx, float sy, float sz) {
  Matrix r;
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  r.m[3][3] = 1.0f;
  return r;
}

float Sin(float x) { return ToSingle(SinD(x)); }
float Cos(float x) { return ToSingle(CosD(x)); }
float Tan(float x) { return ToSingle(TanD(x)); }

// The offset sits in row 3 because points are row vectors; Vec3TransformNormal skips that row.
Matrix Translation(float x, float y, float z) {
  Matrix r = Identity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

// A positive angle turns +z towards +x: a quarter turn takes (0, 0, 1) to (1, 0, 0).
Matrix RotationY(float angle) {
  float c = Cos(angle), s = Sin(angle);
  Matrix r = Identity();
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

// A positive angle turns +x towards +y.
Matrix RotationZ(float angle) {
  float c = Cos(angle), s = Sin(angle);
  Matrix r = Identity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

// The camera's axes go into the columns and the last row brings the eye to the origin. z points
// from the target back to the eye, so the view looks down -z: with the eye at (0, 0, 5), the
// origin as target and +y up, the target lands at z = -5. When eye equals at, all three axes are
// zero and the matrix has no inverse.
Matrix LookAtRH(const Vec3& eye, const Vec3& at, const Vec3& up) {
  Vec3 z = Normalize(Subtract(eye, at));
  Vec3 x = Normalize(Cross(up, z));
  // Needs no Normalize: z and x are already perpendicular unit vectors.
  Vec3 y = Cross(z, x);
  Matrix r;
  r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x;
  r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y;
  r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z;
  r.m[3][0] = -Dot(x, eye);
  r.m[3][1] = -Dot(y, eye);
  r.m[3][2] = -Dot(z, eye);
  r.m[3][3] = 1.0f;
  return r;
}

// Maps view depth -zNear to 0 and -zFar to 1 after the division by w, which is -z. With planes 1
// and 5 both depth terms are -1.25: z = -5 gives 6.25 - 1.25 = 5, over w = 5, is 1. zNear and zFar
// must differ, and aspect must not be 0.
Matrix PerspectiveFovRH(float fovY, float aspect, float zNear, float zFar) {
  float yScale = 1.0f / Tan(fovY / 2.0f);
  Matrix r;
  r.m[0][0] = yScale / aspect;
  r.m[1][1] = yScale;
  r.m[2][2] = zFar / (zNear - zFar);
  r.m[2][3] = -1.0f;
  r.m[3][2] = zNear * zFar / (zNear - zFar);
  return r;
}

Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m) {
  float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  if (w == 0.0f) return {x, y, z};  // a point at infinity: keep the direction, never divide by 0
  return {x / w, y / w, z / w};
}

Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// Leaves w undivided, unlike Vec3TransformCoord.
Vec4 Vec4Transform(const Vec4& v, const Matrix& m) {
  Vec4 r;
  r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
  r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
  r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
  r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
  return r;
}

// Chooses d so that PlaneDotCoord is 0 at point: (0, 2, 0) with normal +y gives (0, 1, 0, -2). The
// normal is stored at the length it is given.
Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal) {
  return {normal.x, normal.y, normal.z, -Dot(point, normal)};
}

// The line is not limited to the stretch between a and b. For the plane y = 2 with a at y = 5 and
// b at y = 4, d is -1 and t is -3, so the hit at y = 2 lies beyond b.
bool PlaneIntersectLine(const Plane& p, const Vec3& a, const Vec3& b, Vec3* out) {
  Vec3 n{p.a, p.b, p.c};
  Vec3 dir = Subtract(b, a);
  float d = Dot(n, dir);
  // Also the case when a equals b or the line lies in the plane; *out is left as it was.
  if (d == 0.0f) return false;
  float t = (p.d + Dot(n, a)) / d;
  *out = Subtract(a, Scale(dir, t));
  return true;
}

// A signed distance, positive on the normal's side, when (a, b, c) has unit length; otherwise
// scaled by that length.
float PlaneDotCoord(const Plane& p, const Vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

}  // namespace core
