// Internal building blocks of the generator: random numbers, noise, pictures,
// meshes and the file encoders.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "assetgen.h"

namespace assetgen {

// ---- random numbers and noise (own code: std:: distributions vary by library)

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int n) { return int(Next() % uint64_t(n)); }

 private:
  uint64_t state_;
};

uint32_t Hash3(int x, int y, int z, uint32_t seed);
inline double HashUnit(int x, int y, int z, uint32_t seed) {
  return double(Hash3(x, y, z, seed)) * (1.0 / 4294967296.0);
}

// Gradient noise in 2D, periodic with period (px, py) lattice cells; about -1..1.
double Noise2(double x, double y, int px, int py, uint32_t seed);
// Fractal sum of periodic 2D noise; the period doubles with each octave.
double Fbm2(double x, double y, int period, int octaves, uint32_t seed, double gain = 0.5);
// Gradient noise in 3D (not periodic); about -1..1.
double Noise3(double x, double y, double z, uint32_t seed);
double Fbm3(double x, double y, double z, int octaves, uint32_t seed, double gain = 0.5);

inline double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double Smooth(double e0, double e1, double v) {
  double t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
constexpr double kPi = 3.14159265358979323846;

// ---- pictures

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;  // top row first
  Image() = default;
  Image(int width, int height) : w(width), h(height), rgba(size_t(width) * height * 4, 255) {}
  uint8_t* At(int x, int y) { return &rgba[(size_t(y) * w + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
  void Set(int x, int y, double r, double g, double b, double a = 1.0);
};

struct Col {
  double r, g, b;
};
inline Col MixC(Col a, Col b, double t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }
inline Col Scale(Col a, double s) { return {a.r * s, a.g * s, a.b * s}; }

// Picture generators, one per image asset.
Image MakeSharkSkin();
Image MakeCausticFrame(int frame);
Image MakeSand();
Image MakeRock();
Image MakeChestWood();
Image MakeGlow();
Image MakeFishSkin();
Image MakeWreckPlanks();
Image MakeSeaGrass();
Image MakeSkyFace(int face);
// The icon's picture at n x n pixels, with alpha.
Image MakeIconImage(int n);

// ---- meshes

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalize(Vec3 a) {
  float l = Length(a);
  return l > 1e-20f ? a * (1.0f / l) : Vec3{0, 1, 0};
}

struct Vertex {
  Vec3 p, n;
  float u = 0, v = 0;
};

struct Mesh {
  std::vector<std::vector<Vertex>> frames;  // one or more frames of equal length
  std::vector<uint32_t> idx;
  size_t VertexCount() const { return frames.empty() ? 0 : frames[0].size(); }
};

// Single-frame builder with parts: each part gets normals from its own faces.
struct MeshBuilder {
  std::vector<Vertex> v;
  std::vector<uint32_t> idx;
  uint32_t Add(Vec3 p, float u, float w) {
    v.push_back({p, {0, 0, 0}, u, w});
    return uint32_t(v.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) { idx.insert(idx.end(), {a, b, c}); }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { Tri(a, b, c), Tri(a, c, d); }
  // Grid of rows x cols vertex indices starting at `first` (row-major); wrapCols closes rows.
  void Grid(uint32_t first, int rows, int cols, bool wrapCols);
};

// Area-weighted smooth normals from the faces.
void ComputeNormals(std::vector<Vertex>& v, const std::vector<uint32_t>& idx);
// Flips triangles (and recomputes) of the index range so normals point away from `centre`.
void OrientOutward(std::vector<Vertex>& v, std::vector<uint32_t>& idx, size_t firstIndex, Vec3 centre);

// Brings the vertex and index counts to exactly the targets without changing
// the shape: splits long edges (+1 vertex, +2 or +1 triangles) and duplicates
// shared vertices (+1 vertex). Applies the same to every frame.
void FitCounts(Mesh& m, size_t vertices, size_t indices);

// Affine per-axis map of all frames so the first frame's box becomes [lo, hi];
// normals are re-derived through the inverse transpose.
void FitBox(Mesh& m, Vec3 lo, Vec3 hi);

void Bounds(const std::vector<Vertex>& v, Vec3& lo, Vec3& hi);

Mesh MakeSeabed();
Mesh MakeRocks();
Mesh MakeSkeleton();
Mesh MakeChest();
Mesh MakeWreck();
Mesh MakeFish();
std::vector<Mesh> MakeSharkPoses();  // four single-frame meshes, same indices
std::vector<Vec3> MakePlantPositions();

// Shape of the scene that several assets share.
float SeabedField(float x, float z);  // smooth design height before meshing

// ---- encoders

Bytes EncodeJpeg(const Image& img, bool progressive, int quality = 90);
Bytes EncodeTga(const Image& img);
Bytes EncodeBmp(const Image& img);
Bytes EncodeDdsDxt3(const Image& img);
Bytes EncodeFsf(const Mesh& m);
Bytes EncodePng(const Image& img);
Bytes MakeSurfWav();

// DXT3 decode for the contact sheet (what the device will show).
Image DecodeDxt3(const Bytes& dds);

// ---- the plant texture's cut-out (asset 173)

// A rectangle of texels, x0 <= x < x1, y0 <= y < y1 (top row 0).
struct CutoutRect {
  uint16_t x0, y0, x1, y1;
};
// Texels of margin around every texel with alpha, and the cell size the
// rectangles are made of.
constexpr int kCutoutMargin = 8, kCutoutCell = 4;
// Disjoint rectangles covering every cell within the margin of a texel with alpha.
std::vector<CutoutRect> CutoutRects(const Image& img, int margin, int cell);
// Triangles over the rectangles clamped to texels lo ... hi, corners in
// texels; a vertex on another triangle's edge is always one of its ends.
struct CutoutMesh {
  struct Vertex {
    uint16_t x, y;
  };
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;  // three per triangle
};
CutoutMesh TriangulateCutout(const std::vector<CutoutRect>& rects, int lo, int hi);
// Little-endian 16-bit values: the vertex count, x and y of each vertex, the
// index count, the indices.
Bytes EncodeCutout(const CutoutMesh& mesh);
Bytes MakeSeaGrassCutout();

}  // namespace assetgen
