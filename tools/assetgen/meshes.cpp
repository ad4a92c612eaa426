// Scenery meshes: seabed, rock formation, skeleton prop, chest, wreck, and the
// plant positions that sit on the seabed between them.
#include <algorithm>
#include <array>
#include <mutex>

#include "gen.h"

namespace assetgen {

namespace {

// Seabed grid: 38 x 38 nodes, denser near the middle where the scene is.
constexpr int kSeabedNodes = 38;
constexpr int kSeabedRefined = 46;  // quads that get a centre vertex (exact counts)
float SeabedNode(int i) {
  double t = 2.0 * i / (kSeabedNodes - 1) - 1.0;
  return float(100.0 * (0.42 * t + 0.58 * t * t * t));
}

// Places that the props rest on: the sand is levelled there.
struct Flat {
  float x, z, rx, rz, y;
};
constexpr Flat kFlats[] = {
    {5.35f, 2.3f, 3.2f, 2.6f, -8.05f},    // chest
    {6.45f, 9.5f, 2.6f, 6.0f, -8.0f},     // skeleton
    {-22.0f, -7.0f, 12.0f, 15.0f, -8.7f}, // wreck
};

// How much of the flat at (x, z): 1 inside, easing to 0 outside.
double FlatWeight(const Flat& f, double x, double z) {
  double dx = (x - f.x) / f.rx, dz = (z - f.z) / f.rz;
  return 1.0 - Smooth(0.7, 1.6, std::sqrt(dx * dx + dz * dz));
}

}  // namespace

float SeabedField(float xf, float zf) {
  double x = xf, z = zf;
  // Long dunes across the current, bent by a slow swell, plus smaller humps.
  double dune = 0.55 * std::sin(0.11 * x + 0.05 * z + 0.9 * std::sin(0.045 * z));
  double swell = 0.45 * std::sin(0.035 * z - 0.02 * x + 1.3) * std::cos(0.03 * x + 0.4);
  double bumps = 0.5 * Fbm2(x / 60.0 + 7.0, z / 60.0 + 3.0, 0, 3, 0x5EABEDu);
  double y = -8.0 + dune + swell + bumps;
  // The floor rises towards the far banks and falls into a trough behind the wreck.
  double r = std::sqrt(x * x + (z - 10) * (z - 10));
  y += 2.1 * Smooth(45, 100, r) * (0.6 + 0.4 * std::sin(0.05 * x + 0.03 * z));
  y -= 2.2 * std::exp(-((x + 55) * (x + 55) + (z + 40) * (z + 40)) / 500.0);
  for (const Flat& f : kFlats) y = Mix(y, f.y, FlatWeight(f, x, z));
  return float(y);
}

namespace {

struct SeabedData {
  Mesh mesh;
  std::array<float, kSeabedNodes> nodes;
  // Triangles of each cell (2 or 4), by first index into mesh.idx.
  std::vector<std::vector<uint32_t>> cellTris;
};

SeabedData BuildSeabed() {
  SeabedData d;
  const int n = kSeabedNodes;
  for (int i = 0; i < n; ++i) d.nodes[size_t(i)] = SeabedNode(i);
  // Raw heights, then an affine map onto the stated height range.
  MeshBuilder b;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float x = d.nodes[size_t(i)], z = d.nodes[size_t(j)];
      b.Add({x, SeabedField(x, z), z}, (x + 100) / 20, (z + 100) / 20);
    }
  // Refine the quads nearest the view (camera near the origin looking along +Z).
  std::vector<std::pair<float, int>> cells;
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      float cx = 0.5f * (d.nodes[size_t(i)] + d.nodes[size_t(i + 1)]);
      float cz = 0.5f * (d.nodes[size_t(j)] + d.nodes[size_t(j + 1)]);
      cells.push_back({cx * cx + (cz - 6) * (cz - 6) + 0.001f * float(j * n + i), j * (n - 1) + i});
    }
  std::sort(cells.begin(), cells.end());
  std::vector<bool> refined(size_t((n - 1) * (n - 1)), false);
  for (int k = 0; k < kSeabedRefined; ++k) refined[size_t(cells[size_t(k)].second)] = true;
  d.cellTris.resize(refined.size());
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      int c = j * (n - 1) + i;
      uint32_t a = uint32_t(j * n + i), bb = a + 1, e = a + uint32_t(n), f = e + 1;
      if (refined[size_t(c)]) {
        float x = 0.5f * (d.nodes[size_t(i)] + d.nodes[size_t(i + 1)]);
        float z = 0.5f * (d.nodes[size_t(j)] + d.nodes[size_t(j + 1)]);
        uint32_t m = b.Add({x, SeabedField(x, z), z}, (x + 100) / 20, (z + 100) / 20);
        for (auto [p, q] : {std::pair{a, bb}, {bb, f}, {f, e}, {e, a}}) {
          d.cellTris[size_t(c)].push_back(uint32_t(b.idx.size()));
          b.Tri(p, m, q);
        }
      } else {
        // Alternate the diagonal so the dunes show no grain.
        d.cellTris[size_t(c)].push_back(uint32_t(b.idx.size()));
        if ((i + j) % 2) {
          b.Tri(a, f, bb);
          d.cellTris[size_t(c)].push_back(uint32_t(b.idx.size()));
          b.Tri(a, e, f);
        } else {
          b.Tri(a, e, bb);
          d.cellTris[size_t(c)].push_back(uint32_t(b.idx.size()));
          b.Tri(bb, e, f);
        }
      }
    }
  float lo = 1e30f, hi = -1e30f;
  for (const Vertex& v : b.v) lo = std::min(lo, v.p.y), hi = std::max(hi, v.p.y);
  for (Vertex& v : b.v) v.p.y = -10.55f + (v.p.y - lo) * ((-5.98f + 10.55f) / (hi - lo));
  for (Vertex& v : b.v) v.p.y = std::clamp(v.p.y, -10.55f, -5.98f);
  // The stretch moved the flats: level them again at the heights the props
  // stand at.
  for (Vertex& v : b.v)
    for (const Flat& f : kFlats)
      v.p.y = float(Mix(double(v.p.y), double(f.y), FlatWeight(f, v.p.x, v.p.z)));
  OrientOutward(b.v, b.idx, 0, {0, -1000, 0});
  ComputeNormals(b.v, b.idx);
  d.mesh.frames.push_back(std::move(b.v));
  d.mesh.idx = std::move(b.idx);
  return d;
}

const SeabedData& Seabed() {
  static const SeabedData data = BuildSeabed();
  return data;
}

}  // namespace

Mesh MakeSeabed() { return Seabed().mesh; }

float SeabedHeight(float x, float z) {
  const SeabedData& d = Seabed();
  const int n = kSeabedNodes;
  auto cellOf = [&](float c) {
    int i = int(std::upper_bound(d.nodes.begin(), d.nodes.end(), c) - d.nodes.begin()) - 1;
    return std::clamp(i, 0, n - 2);
  };
  int i = cellOf(x), j = cellOf(z);
  const auto& f = d.mesh.frames[0];
  float best = 0, bestErr = 1e30f;
  for (uint32_t t : d.cellTris[size_t(j * (n - 1) + i)]) {
    Vec3 a = f[d.mesh.idx[t]].p, b = f[d.mesh.idx[t + 1]].p, c = f[d.mesh.idx[t + 2]].p;
    float den = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    float l0 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / den;
    float l1 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / den;
    float l2 = 1 - l0 - l1;
    float err = std::max({-l0, -l1, -l2, 0.0f});
    if (err < bestErr) bestErr = err, best = l0 * a.y + l1 * b.y + l2 * c.y;
  }
  return best;
}

// ---------------------------------------------------------------- rocks

namespace {

struct Boulder {
  float x, z, r, top, bottom;  // centre, radius at the sand, top and buried bottom
  float stretch, turn;         // elongation and its direction
  int seg, rings;
};

void AddBoulder(MeshBuilder& b, const Boulder& k, uint32_t seed) {
  size_t firstIdx = b.idx.size();
  uint32_t first = uint32_t(b.v.size());
  const int S = k.seg, R = k.rings;
  float height = k.top - k.bottom;
  for (int j = 0; j < R; ++j) {
    // Rings from the buried bottom up to just below the crown.
    double t = double(j) / R;
    double lat = -0.35 + t * (kPi / 2 + 0.35);
    for (int i = 0; i <= S; ++i) {
      double a = 2 * kPi * i / S;
      double cx = std::cos(a), cz = std::sin(a);
      double ex = cx * (1 + k.stretch) , ez = cz;
      double rx = ex * std::cos(k.turn) - ez * std::sin(k.turn);
      double rz = ex * std::sin(k.turn) + ez * std::cos(k.turn);
      double rr = std::cos(lat) * k.r;
      double yy = std::sin(lat) * 0.8 + 0.2;
      // Weathered block: noise in the direction, flattened strata on the crown.
      double nd = Fbm3(cx * 1.3 + k.x * 0.1, yy * 1.6, cz * 1.3 + k.z * 0.1, 4, seed, 0.55);
      double ridge = 1 - std::abs(Noise3(cx * 2.5, yy * 3.0 + 11, cz * 2.5, seed + 9));
      double scale = 1 + 0.42 * nd + 0.22 * ridge * ridge;
      // Strata: the flanks step in ledges.
      double ty = yy * 5 + 0.8 * nd;
      double terr = (std::floor(ty) + Smooth(0.55, 1.0, ty - std::floor(ty))) / 5;
      double hy = Mix(yy, terr, 0.55) * (1 + 0.2 * nd);
      Vec3 p{float(k.x + rx * rr * scale), float(k.bottom + height * Clamp01(hy)),
             float(k.z + rz * rr * scale)};
      float u = float(i) / S * float(2 * kPi * k.r / 9.0);
      b.Add(p, u, (k.top - p.y) / 9.0f);
      if (i == S) b.v.back().u = float(2 * kPi * k.r / 9.0);
    }
  }
  b.Grid(first, R, S + 1, false);
  uint32_t pole = b.Add({k.x, k.top + 0.0f, k.z}, float(kPi * k.r / 9.0), 0);
  uint32_t last = first + uint32_t((R - 1) * (S + 1));
  for (int i = 0; i < S; ++i) b.Tri(last + uint32_t(i), last + uint32_t(i + 1), pole);
  // Crown: a touch lower than the top ring's peak so it reads as a worn top.
  float ringTop = -1e30f;
  for (int i = 0; i <= S; ++i) ringTop = std::max(ringTop, b.v[last + uint32_t(i)].p.y);
  b.v[pole].p.y = std::max(ringTop + 0.4f * (k.top - ringTop), ringTop + 0.3f);
  OrientOutward(b.v, b.idx, firstIdx, {k.x, k.bottom + 0.35f * height, k.z});
}

}  // namespace

Mesh MakeRocks() {
  // An arc of boulders behind the sand clearing, from the left to the right.
  const Boulder boulders[] = {
      {-29.0f, 27.0f, 8.5f, 8.3f, -17.3f, 0.35f, 0.6f, 22, 9},
      {-12.0f, 36.0f, 6.5f, 3.5f, -14.0f, 0.5f, -0.2f, 20, 8},
      {3.0f, 37.0f, 5.0f, 0.5f, -13.0f, 0.25f, 0.3f, 18, 7},
      {14.5f, 31.0f, 5.5f, 2.5f, -13.5f, 0.4f, 1.0f, 18, 8},
      {19.5f, 7.0f, 4.0f, -1.5f, -13.0f, 0.2f, 0.4f, 16, 7},
      {-34.0f, 13.0f, 3.5f, -3.0f, -12.0f, 0.3f, 1.2f, 16, 6},
  };
  MeshBuilder b;
  uint32_t seed = 0xB0u;
  for (const Boulder& k : boulders) AddBoulder(b, k, seed++);
  ComputeNormals(b.v, b.idx);
  Mesh m;
  m.frames.push_back(std::move(b.v));
  m.idx = std::move(b.idx);
  FitBox(m, {-38.3f, -17.3f, 1.7f}, {23.7f, 8.3f, 42.5f});
  FitCounts(m, 1024, 4905);
  return m;
}

// ---------------------------------------------------------------- skeleton

namespace {

// A tube along a polyline with radius per point; closed by a cap at each end.
void AddTube(MeshBuilder& b, const std::vector<Vec3>& path, const std::vector<float>& radius, int sides,
             bool capStart, bool capEnd) {
  size_t firstIdx = b.idx.size();
  uint32_t first = uint32_t(b.v.size());
  const size_t n = path.size();
  Vec3 prevSide{0, 0, 0};
  for (size_t k = 0; k < n; ++k) {
    Vec3 t = Normalize(path[std::min(k + 1, n - 1)] - path[k > 0 ? k - 1 : 0]);
    Vec3 ref = std::abs(t.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 side = k == 0 ? Normalize(Cross(t, ref)) : Normalize(Cross(Cross(t, prevSide), t));
    prevSide = side;
    Vec3 up = Cross(side, t);
    for (int i = 0; i < sides; ++i) {
      double a = 2 * kPi * i / sides;
      Vec3 o = side * float(std::cos(a)) + up * float(std::sin(a));
      b.Add(path[k] + o * radius[k], float(k) / float(n - 1), float(i) / float(sides));
    }
  }
  for (size_t k = 0; k + 1 < n; ++k)
    for (int i = 0; i < sides; ++i) {
      uint32_t a = first + uint32_t(k * sides + i), c = first + uint32_t(k * sides + (i + 1) % sides);
      b.Quad(a, c, c + uint32_t(sides), a + uint32_t(sides));
    }
  // Orient before caps so every side quad faces away from its own axis point.
  {
    bool flip = false;
    Vec3 a = b.v[first].p, c = b.v[first + 1].p, d = b.v[first + uint32_t(sides)].p;
    Vec3 nrm = Cross(c - a, d - a);
    flip = Dot(nrm, a - path[0]) < 0;
    if (flip)
      for (size_t t = firstIdx; t < b.idx.size(); t += 3) std::swap(b.idx[t + 1], b.idx[t + 2]);
  }
  auto cap = [&](size_t k, Vec3 outward) {
    uint32_t c = b.Add(path[k] + outward * (radius[k] * 0.6f), 0.5f, 0.5f);
    size_t f = b.idx.size();
    for (int i = 0; i < sides; ++i)
      b.Tri(first + uint32_t(k * sides + i), first + uint32_t(k * sides + (i + 1) % sides), c);
    Vec3 p0 = b.v[first + uint32_t(k * sides)].p, p1 = b.v[first + uint32_t(k * sides + 1)].p;
    if (Dot(Cross(p1 - p0, b.v[c].p - p0), outward) < 0)
      for (size_t t = f; t < b.idx.size(); t += 3) std::swap(b.idx[t + 1], b.idx[t + 2]);
  };
  if (capStart) cap(0, Normalize(path[0] - path[1]));
  if (capEnd) cap(n - 1, Normalize(path[n - 1] - path[n - 2]));
}

// A deformed ellipsoid (skull parts).
void AddBlob(MeshBuilder& b, Vec3 c, Vec3 r, int rings, int sides, uint32_t seed) {
  size_t firstIdx = b.idx.size();
  uint32_t first = uint32_t(b.v.size());
  for (int j = 1; j < rings; ++j) {
    double lat = kPi * j / rings - kPi / 2;
    for (int i = 0; i < sides; ++i) {
      double a = 2 * kPi * i / sides;
      Vec3 d{float(std::cos(lat) * std::cos(a)), float(std::sin(lat)), float(std::cos(lat) * std::sin(a))};
      double bump = 1 + 0.08 * Noise3(d.x * 3, d.y * 3, d.z * 3, seed);
      b.Add(c + Vec3{d.x * r.x, d.y * r.y, d.z * r.z} * float(bump), float(i) / sides, float(j) / rings);
    }
  }
  b.Grid(first, rings - 1, sides, true);
  uint32_t s = b.Add(c - Vec3{0, r.y, 0}, 0.5f, 0), nt = b.Add(c + Vec3{0, r.y, 0}, 0.5f, 1);
  uint32_t top = first + uint32_t((rings - 2) * sides);
  for (int i = 0; i < sides; ++i) {
    b.Tri(first + uint32_t((i + 1) % sides), first + uint32_t(i), s);
    b.Tri(top + uint32_t(i), top + uint32_t((i + 1) % sides), nt);
  }
  OrientOutward(b.v, b.idx, firstIdx, c);
}

}  // namespace

Mesh MakeSkeleton() {
  // A large fish skeleton lying upright along +Z (head at the far end), ribs
  // arching down into the sand.
  MeshBuilder b;
  const float cx = 6.45f;
  auto spineAt = [&](float s) {  // s 0 = tail end, 1 = skull
    float z = 4.9f + s * 7.4f;
    return Vec3{cx + 0.35f * float(std::sin(s * 2.6 + 0.5)), -7.05f + 0.35f * float(std::sin(s * kPi)) * 1.0f, z};
  };
  // Vertebrae: short spools along the spine.
  const int kVertebrae = 36;
  for (int k = 0; k < kVertebrae; ++k) {
    float s0 = (k + 0.12f) / kVertebrae, s1 = (k + 0.88f) / kVertebrae;
    float r = 0.09f + 0.07f * float(std::sin(Clamp01((k + 0.5) / kVertebrae * 1.3) * kPi * 0.85));
    std::vector<Vec3> path;
    std::vector<float> rad;
    for (int i = 0; i < 4; ++i) {
      float s = s0 + (s1 - s0) * i / 3.0f;
      path.push_back(spineAt(s));
      rad.push_back(r * (i == 1 || i == 2 ? 0.78f : 1.0f));
    }
    AddTube(b, path, rad, 10, true, true);
  }
  // Ribs: pairs over the body cavity, then dorsal spines on top.
  const int kRibs = 14;
  for (int k = 0; k < kRibs; ++k) {
    float s = 0.42f + 0.5f * k / (kRibs - 1);
    Vec3 root = spineAt(s);
    float size = 0.65f + 0.35f * float(std::sin(Clamp01((k + 1.0) / kRibs) * kPi * 0.9));
    for (int side = -1; side <= 1; side += 2) {
      std::vector<Vec3> path;
      std::vector<float> rad;
      const int n = 16;
      for (int i = 0; i < n; ++i) {
        float t = float(i) / (n - 1);
        float ang = t * 2.0f;
        Vec3 p = root + Vec3{side * 1.45f * size * float(std::sin(ang * 0.95)),
                             -1.35f * size * (1 - float(std::cos(ang))) * 0.72f - 0.2f * t,
                             -0.55f * t * t};
        path.push_back(p);
        rad.push_back(0.065f * (1 - 0.6f * t) + 0.012f);
      }
      AddTube(b, path, rad, 6, false, true);
    }
    std::vector<Vec3> path;
    std::vector<float> rad;
    for (int i = 0; i < 8; ++i) {
      float t = i / 7.0f;
      path.push_back(root + Vec3{0, 0.1f + 0.62f * size * t, -0.35f * t});
      rad.push_back(0.045f * (1 - 0.7f * t) + 0.01f);
    }
    AddTube(b, path, rad, 6, false, true);
  }
  // Tail vertebra spines and the fan of the tail fin.
  for (int k = 0; k < 9; ++k) {
    float a = -0.9f + 1.8f * k / 8.0f;
    Vec3 root = spineAt(0.0f);
    std::vector<Vec3> path;
    std::vector<float> rad;
    for (int i = 0; i < 10; ++i) {
      float t = i / 9.0f;
      path.push_back(root + Vec3{0.05f * t, 0.85f * t * float(std::sin(a)), -0.05f - 0.9f * t * float(std::cos(a * 0.6f))});
      rad.push_back(0.035f * (1 - 0.65f * t) + 0.008f);
    }
    AddTube(b, path, rad, 6, false, true);
  }
  // Skull: cranium, snout and the jaw bones.
  Vec3 head = spineAt(1.0f);
  AddBlob(b, head + Vec3{0, -0.05f, 0.55f}, {0.62f, 0.55f, 0.8f}, 16, 24, 0x5C011u);
  AddBlob(b, head + Vec3{0, -0.2f, 1.35f}, {0.35f, 0.3f, 0.6f}, 12, 18, 0x5C012u);
  for (int side = -1; side <= 1; side += 2) {
    std::vector<Vec3> path;
    std::vector<float> rad;
    for (int i = 0; i < 14; ++i) {
      float t = i / 13.0f;
      path.push_back(head + Vec3{side * 0.45f * (1 - t * 0.75f), -0.55f - 0.25f * float(std::sin(t * kPi)),
                                 0.1f + 1.8f * t});
      rad.push_back(0.07f * (1 - 0.5f * t) + 0.02f);
    }
    AddTube(b, path, rad, 10, true, true);
    // Eye socket ring.
    std::vector<Vec3> ring;
    std::vector<float> rr;
    for (int i = 0; i <= 16; ++i) {
      double a = 2 * kPi * i / 16;
      ring.push_back(head + Vec3{side * 0.6f, 0.12f + 0.18f * float(std::sin(a)), 0.75f + 0.18f * float(std::cos(a))});
      rr.push_back(0.035f);
    }
    AddTube(b, ring, rr, 4, false, false);
  }
  ComputeNormals(b.v, b.idx);
  for (Vertex& v : b.v) v.u = 0.5f, v.v = 0.5f;  // flat pale colour: mapping does not matter
  Mesh m;
  m.frames.push_back(std::move(b.v));
  m.idx = std::move(b.idx);
  FitBox(m, {4.9f, -8.3f, 4.8f}, {8.0f, -6.3f, 14.3f});
  FitCounts(m, 10318, 37107);
  return m;
}

// ---------------------------------------------------------------- chest

Mesh MakeChest() {
  // Body without top and lid without bottom: ten faces, eight of them with a
  // centre vertex so the lid bulges and the planks catch the light.
  MeshBuilder b;
  const float x0 = 3.7f, x1 = 7.0f, z0 = 1.1f, z1 = 3.5f, y0 = -8.3f, ym = -6.55f;
  const float lx0 = 3.63f, lx1 = 7.07f, lz0 = 1.03f, lz1 = 3.6f, ly1 = -5.85f, crown = -5.6f;
  auto face = [&](Vec3 a, Vec3 bb, Vec3 c, Vec3 d, bool centre, Vec3 bulge, Vec3 outward) {
    uint32_t first = uint32_t(b.v.size());
    size_t fi = b.idx.size();
    b.Add(a, 0, 1), b.Add(bb, 1, 1), b.Add(c, 1, 0), b.Add(d, 0, 0);
    if (centre) {
      uint32_t m = b.Add((a + bb + c + d) * 0.25f + bulge, 0.5f, 0.5f);
      for (uint32_t k = 0; k < 4; ++k) b.Tri(first + k, first + (k + 1) % 4, m);
    } else {
      b.Quad(first, first + 1, first + 2, first + 3);
    }
    Vec3 n = Cross(b.v[first + 1].p - b.v[first].p, b.v[first + 3].p - b.v[first].p);
    if (Dot(n, outward) < 0)
      for (size_t t = fi; t < b.idx.size(); t += 3) std::swap(b.idx[t + 1], b.idx[t + 2]);
    // Flat faces keep one normal; the bulging lid top gets smooth ones below.
    for (uint32_t k = first; k < b.v.size(); ++k) b.v[k].n = outward;
  };
  const Vec3 none{0, 0, 0};
  // Body: front (-Z), back, left, right, bottom.
  face({x0, y0, z0}, {x1, y0, z0}, {x1, ym, z0}, {x0, ym, z0}, true, {0, 0, -0.04f}, {0, 0, -1});
  face({x1, y0, z1}, {x0, y0, z1}, {x0, ym, z1}, {x1, ym, z1}, true, {0, 0, 0.04f}, {0, 0, 1});
  face({x0, y0, z1}, {x0, y0, z0}, {x0, ym, z0}, {x0, ym, z1}, true, {-0.04f, 0, 0}, {-1, 0, 0});
  face({x1, y0, z0}, {x1, y0, z1}, {x1, ym, z1}, {x1, ym, z0}, true, {0.04f, 0, 0}, {1, 0, 0});
  face({x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}, false, none, {0, -1, 0});
  // Lid: front, back, left, right, top.
  face({lx0, ym, lz0}, {lx1, ym, lz0}, {lx1, ly1, lz0}, {lx0, ly1, lz0}, true, {0, 0, -0.03f}, {0, 0, -1});
  face({lx1, ym, lz1}, {lx0, ym, lz1}, {lx0, ly1, lz1}, {lx1, ly1, lz1}, false, none, {0, 0, 1});
  face({lx0, ym, lz1}, {lx0, ym, lz0}, {lx0, ly1, lz0}, {lx0, ly1, lz1}, true, {-0.03f, 0, 0}, {-1, 0, 0});
  face({lx1, ym, lz0}, {lx1, ym, lz1}, {lx1, ly1, lz1}, {lx1, ly1, lz0}, true, {0.03f, 0, 0}, {1, 0, 0});
  uint32_t topFirst = uint32_t(b.v.size());
  face({lx0, ly1, lz0}, {lx1, ly1, lz0}, {lx1, ly1, lz1}, {lx0, ly1, lz1}, true,
       {0, crown - ly1, 0}, {0, 1, 0});
  // The crowned lid: corners lean outwards, the centre points up.
  for (uint32_t k = topFirst; k < topFirst + 4; ++k) {
    Vec3 d = b.v[k].p - b.v[topFirst + 4].p;
    b.v[k].n = Normalize(Vec3{d.x * 0.12f, 1, d.z * 0.2f});
  }
  b.v[topFirst + 4].n = {0, 1, 0};
  for (Vertex& v : b.v)  // float rounding of the bulges: keep the stated box
    v.p = {std::clamp(v.p.x, 3.6f, 7.1f), std::clamp(v.p.y, -8.3f, -5.6f), std::clamp(v.p.z, 1.0f, 3.6f)};
  Mesh m;
  m.frames.push_back(std::move(b.v));
  m.idx = std::move(b.idx);
  return m;
}

// ---------------------------------------------------------------- wreck

namespace {

struct Frame3 {
  Vec3 o, ax, ay, az;  // hull space to world: o + x ax + y ay + z az
  Vec3 Apply(Vec3 p) const { return o + ax * p.x + ay * p.y + az * p.z; }
};

// Hull surface: s 0 stern .. 1 bow, t 0 keel .. 1 gunwale, side -1 / +1.
Vec3 HullPoint(float s, float t, float side, float offset) {
  const float L = 30, B = 5.2f, D = 4.6f;
  float w = B * float(std::pow(std::sin(kPi * (0.1 + 0.9 * Clamp01(s))), 0.55));
  float sheer = 1.4f * s * s * s + 0.4f * (1 - s) * (1 - s);
  float depth = D * (0.8f + 0.2f * float(std::sin(kPi * s)));
  double a = t * kPi / 2;
  Vec3 p{s * L, sheer - depth * float(std::cos(a)), side * w * float(std::sin(a))};
  // Normal of the section ellipse, roughly: for the plank thickness.
  Vec3 n = Normalize(Vec3{0, -float(std::cos(a)) * w, side * float(std::sin(a)) * depth});
  return p + n * offset;
}

struct BoxSpec {
  std::array<Vec3, 8> c;  // 0-3 inner quad, 4-7 outer quad, same order
  float u0, u1, v0, v1;
};

void AddBox(MeshBuilder& b, const BoxSpec& k, bool openStart) {
  // Faces: outer, inner, and four sides; each face its own vertices (flat).
  const int faces[6][4] = {{4, 5, 6, 7}, {3, 2, 1, 0}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
  Vec3 centre{0, 0, 0};
  for (const Vec3& p : k.c) centre = centre + p * 0.125f;
  for (int f = 0; f < 6; ++f) {
    if (openStart && f == 5) continue;
    uint32_t first = uint32_t(b.v.size());
    size_t fi = b.idx.size();
    float us[4] = {k.u0, k.u1, k.u1, k.u0}, vs[4] = {k.v0, k.v0, k.v1, k.v1};
    for (int i = 0; i < 4; ++i) {
      float u = us[i], v = vs[i];
      if (f >= 2) v = k.v0 + (vs[i] - k.v0) * 0.15f;  // edges: a sliver of the board
      b.Add(k.c[size_t(faces[f][i])], u, v);
    }
    b.Quad(first, first + 1, first + 2, first + 3);
    Vec3 fc = (b.v[first].p + b.v[first + 2].p) * 0.5f;
    Vec3 n = Normalize(Cross(b.v[first + 1].p - b.v[first].p, b.v[first + 3].p - b.v[first].p));
    if (Dot(n, fc - centre) < 0) {
      std::swap(b.idx[fi + 1], b.idx[fi + 2]), std::swap(b.idx[fi + 4], b.idx[fi + 5]);
      n = n * -1.0f;
    }
    for (uint32_t i = first; i < first + 4; ++i) b.v[i].n = n;
  }
}

}  // namespace

Mesh MakeWreck() {
  // A hull of curved planks on its ribs, stern in the sand, bow raised.
  Frame3 fr;
  {
    // Hull axis: from the buried stern (near the view) up towards the bow.
    Vec3 dir = Normalize(Vec3{-0.55f, 0, 0.83f});
    float pitch = 0.62f, roll = 0.35f;
    Vec3 ax = Normalize(dir * float(std::cos(pitch)) + Vec3{0, float(std::sin(pitch)), 0});
    Vec3 side = Normalize(Cross(Vec3{0, 1, 0}, dir));
    Vec3 ay0 = Normalize(Cross(side, ax) * -1.0f);
    if (ay0.y < 0) ay0 = ay0 * -1.0f;
    Vec3 az0 = Normalize(Cross(ax, ay0));
    fr.ax = ax;
    fr.ay = ay0 * float(std::cos(roll)) + az0 * float(std::sin(roll));
    fr.az = Normalize(Cross(fr.ax, fr.ay));
    fr.o = {-13.0f, -10.0f, -19.0f};
  }
  Rng rng(0x3EC4);
  std::vector<BoxSpec> boxes;
  const float thick = 0.16f;
  auto world = [&](float s, float t, float side, float off) { return fr.Apply(HullPoint(s, t, side, off)); };
  // Planks.
  const int rows = 9, segs = 10;
  for (int side = -1; side <= 1; side += 2)
    for (int r = 0; r < rows; ++r) {
      float t0 = (r + 0.04f) / rows, t1 = (r + 0.93f) / rows;
      for (int s = 0; s < segs; ++s) {
        float s0 = float(s) / segs, s1 = float(s + 1) / segs;
        // Broken planks: more holes high on the hull and towards the stern.
        double p = 0.06 + 0.22 * t1 + 0.1 * (1 - s0);
        if (rng.Uniform() < p && r > 0) continue;
        BoxSpec k;
        k.c = {world(s0, t0, float(side), -thick), world(s1, t0, float(side), -thick),
               world(s1, t1, float(side), -thick), world(s0, t1, float(side), -thick),
               world(s0, t0, float(side), thick),  world(s1, t0, float(side), thick),
               world(s1, t1, float(side), thick),  world(s0, t1, float(side), thick)};
        k.u0 = s0 * 7.5f, k.u1 = s1 * 7.5f;
        int band = (r + (side > 0 ? 2 : 0)) % 4;
        k.v0 = band * 0.25f + 0.02f, k.v1 = band * 0.25f + 0.23f;
        boxes.push_back(k);
      }
    }
  size_t plankBoxes = boxes.size();
  // Ribs inside the planking, keel to gunwale and a little above it.
  for (int f = 1; f < 10; ++f) {
    float s0 = f / 10.0f - 0.012f, s1 = f / 10.0f + 0.012f;
    for (int side = -1; side <= 1; side += 2)
      for (int q = 0; q < 5; ++q) {
        float t0 = q / 5.0f, t1 = (q + 1) / 5.0f * (q == 4 ? 1.12f : 1.0f);
        BoxSpec k;
        k.c = {world(s0, t0, float(side), -thick - 0.34f), world(s1, t0, float(side), -thick - 0.34f),
               world(s1, t1, float(side), -thick - 0.34f), world(s0, t1, float(side), -thick - 0.34f),
               world(s0, t0, float(side), -thick),         world(s1, t0, float(side), -thick),
               world(s1, t1, float(side), -thick),         world(s0, t1, float(side), -thick)};
        k.u0 = 0, k.u1 = 0.25f, k.v0 = t0 * 0.9f, k.v1 = t1 * 0.9f;
        boxes.push_back(k);
      }
  }
  // Keel.
  for (int s = 0; s < segs; ++s) {
    float s0 = float(s) / segs, s1 = float(s + 1) / segs;
    BoxSpec k;
    auto kp = [&](float ss, float dz, float dy) {
      Vec3 p = HullPoint(ss, 0, 1, 0);
      return fr.Apply(p + Vec3{0, dy, dz});
    };
    k.c = {kp(s0, -0.3f, 0.1f), kp(s1, -0.3f, 0.1f), kp(s1, 0.3f, 0.1f), kp(s0, 0.3f, 0.1f),
           kp(s0, -0.3f, -0.55f), kp(s1, -0.3f, -0.55f), kp(s1, 0.3f, -0.55f), kp(s0, 0.3f, -0.55f)};
    k.u0 = s0 * 7.5f, k.u1 = s1 * 7.5f, k.v0 = 0.5f, k.v1 = 0.73f;
    boxes.push_back(k);
  }
  // Keep what shows above the sand; the budget of boxes keeps the counts.
  std::vector<BoxSpec> kept;
  for (const BoxSpec& k : boxes) {
    float top = -1e30f;
    for (const Vec3& p : k.c) top = std::max(top, p.y);
    if (top > SeabedField(k.c[0].x, k.c[0].z) - 0.6f) kept.push_back(k);
  }
  const size_t kMaxBoxes = 270;
  while (kept.size() > kMaxBoxes) kept.erase(kept.begin() + long(rng.Int(int(std::min(kept.size(), plankBoxes)))));
  MeshBuilder b;
  for (size_t i = 0; i < kept.size(); ++i) AddBox(b, kept[i], i == 0);
  Mesh m;
  m.frames.push_back(std::move(b.v));
  m.idx = std::move(b.idx);
  FitBox(m, {-32.2f, -9.0f, -20.1f}, {-11.9f, 16.6f, 7.4f});
  FitCounts(m, 6505, 9843);
  return m;
}

// ---------------------------------------------------------------- plants

namespace {

struct Obstacles {
  std::vector<Vec3> tri;  // three corners per triangle
  std::vector<Vec3> points;
};

bool Clear(const Obstacles& ob, float x, float y, float z) {
  for (const Vec3& p : ob.points) {
    float dx = p.x - x, dz = p.z - z;
    if (p.y < y + 3.0f && dx * dx + dz * dz < 1.6f * 1.6f) return false;
  }
  // Nothing overhead: not inside a rock or under the hull.
  for (size_t t = 0; t < ob.tri.size(); t += 3) {
    Vec3 a = ob.tri[t], b = ob.tri[t + 1], c = ob.tri[t + 2];
    float den = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    if (std::abs(den) < 1e-12f) continue;
    float l0 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / den;
    float l1 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / den;
    float l2 = 1 - l0 - l1;
    if (l0 < 0 || l1 < 0 || l2 < 0) continue;
    if (l0 * a.y + l1 * b.y + l2 * c.y > y) return false;
  }
  return true;
}

}  // namespace

std::vector<Vec3> MakePlantPositions() {
  Obstacles ob;
  for (const Mesh& m : {MakeRocks(), MakeWreck(), MakeChest(), MakeSkeleton()}) {
    for (uint32_t i : m.idx) ob.tri.push_back(m.frames[0][i].p);
    for (const Vertex& v : m.frames[0]) ob.points.push_back(v.p);
  }
  const float xlo = -23.9f, xhi = 24.3f, zlo = -17.1f, zhi = 36.6f;
  Rng rng(0x9A55);
  std::vector<Vec3> out;
  auto tryAt = [&](float x, float z) {
    if (x < xlo || x > xhi || z < zlo || z > zhi) return false;
    float y = SeabedHeight(x, z);
    if (y < -9.08f || y > -6.19f) return false;
    for (const Vec3& p : out)
      if ((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) < 0.5f * 0.5f) return false;
    if (!Clear(ob, x, y, z)) return false;
    out.push_back({x, y, z});
    return true;
  };
  // The corners of the field first, so it spans its stated extent.
  for (int k = 0; k < 2000 && !tryAt(xlo, float(rng.Range(zlo, zhi))); ++k) {}
  for (int k = 0; k < 2000 && !tryAt(xhi, float(rng.Range(zlo, zhi))); ++k) {}
  for (int k = 0; k < 2000 && !tryAt(float(rng.Range(xlo, xhi)), zlo); ++k) {}
  for (int k = 0; k < 2000 && !tryAt(float(rng.Range(xlo, xhi)), zhi); ++k) {}
  // Tufts: a few plants around a centre, spread like runners.
  while (out.size() < 115) {
    float cx = float(rng.Range(xlo, xhi)), cz = float(rng.Range(zlo, zhi));
    int want = 4 + rng.Int(9);
    for (int k = 0; k < want * 6 && want > 0 && out.size() < 115; ++k) {
      double a = rng.Range(0, 2 * kPi), r = 2.6 * std::sqrt(rng.Uniform());
      if (tryAt(cx + float(r * std::cos(a)), cz + float(r * std::sin(a)))) --want;
    }
  }
  return out;
}

}  // namespace assetgen
