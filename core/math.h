// Vectors, 4 x 4 matrices and planes with the D3DX conventions: row vectors
// (p x M), row-major storage, A x B applies A first, right-handed world.
// Single precision throughout; where a caller needs a double computation it
// writes it as such.
#pragma once

namespace core {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};
struct Plane {
  float a = 0, b = 0, c = 0, d = 0;
};

struct Matrix {
  float m[4][4] = {};
  float& operator()(int r, int c) { return m[r][c]; }
  float operator()(int r, int c) const { return m[r][c]; }
};

// Rounds a double result to single precision: marks the rounding points
// where a computation is specified in double and stored as float.
constexpr float ToSingle(double v) { return static_cast<float>(v); }

// Single-precision sine, cosine and tangent, rounded once from our own double
// functions (core/fmath.h): the C libraries of the two builds differ in the
// last bit of sinf and tanf, and the scene must be the same on both.
float Sin(float x);
float Cos(float x);
float Tan(float x);

Vec3 Add(const Vec3& a, const Vec3& b);
Vec3 Subtract(const Vec3& a, const Vec3& b);
Vec3 Scale(const Vec3& a, float s);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& a);
Vec3 Normalize(const Vec3& a);  // zero stays zero

Matrix Identity();
Matrix Multiply(const Matrix& a, const Matrix& b);
Matrix Transpose(const Matrix& a);
// General inverse; returns false (and leaves *out untouched) for a singular matrix.
bool Inverse(const Matrix& a, Matrix* out, float* determinant = nullptr);
Matrix Scaling(float sx, float sy, float sz);
Matrix Translation(float x, float y, float z);
Matrix RotationY(float angle);
Matrix RotationZ(float angle);
Matrix LookAtRH(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix PerspectiveFovRH(float fovY, float aspect, float zNear, float zFar);

Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m);   // divides by w
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m);  // ignores translation
Vec4 Vec4Transform(const Vec4& v, const Matrix& m);

Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal);
// Point where the line through a and b meets the plane; false when parallel.
bool PlaneIntersectLine(const Plane& p, const Vec3& a, const Vec3& b, Vec3* out);
float PlaneDotCoord(const Plane& p, const Vec3& v);

}  // namespace core
