// The creatures: the fish (three frames, tail beat) and the shark (four key
// poses of a swimming cycle). One topology each; only positions and normals move.
#include <algorithm>

#include "gen.h"

namespace assetgen {

namespace {

// A thin fin lofted from its root chord (lead -> trail) to a tip point; the
// root loop stays open, hidden inside the body.
void AddFin(MeshBuilder& b, Vec3 lead, Vec3 trail, Vec3 tip, Vec3 planeNormal, float thickness, int levels,
            int loop, float sweep, Vec3 sweepDir) {
  uint32_t first = uint32_t(b.v.size());
  for (int k = 0; k < levels; ++k) {
    float f = float(k) / float(levels);
    float bow = sweep * float(std::sin(kPi * f));
    Vec3 le = lead + (tip - lead) * f + sweepDir * bow;
    Vec3 te = trail + (tip - trail) * float(std::pow(f, 0.75)) - sweepDir * (bow * 0.6f);
    float th = thickness * (1 - 0.85f * f);
    for (int i = 0; i < loop; ++i) {
      double a = 2 * kPi * i / loop;
      float c = float((1 - std::cos(a)) * 0.5);
      float prof = float(std::sin(a)) * float(std::pow(std::max(0.0f, 1.0f - c), 0.6)) * 1.4f;
      b.Add(le + (te - le) * c + planeNormal * (th * prof), 0, 0);
    }
  }
  for (int k = 0; k + 1 < levels; ++k)
    for (int i = 0; i < loop; ++i) {
      uint32_t a = first + uint32_t(k * loop + i), c = first + uint32_t(k * loop + (i + 1) % loop);
      b.Quad(a, c, c + uint32_t(loop), a + uint32_t(loop));
    }
  uint32_t t = b.Add(tip, 0, 0);
  uint32_t last = first + uint32_t((levels - 1) * loop);
  for (int i = 0; i < loop; ++i) b.Tri(last + uint32_t(i), last + uint32_t((i + 1) % loop), t);
}

// Orients each triangle of a closed-ish part away from its own skeleton line
// (the x axis through yc): flips the part if most faces point inwards.
void OrientAll(MeshBuilder& b, size_t firstIdx, Vec3 centre) { OrientOutward(b.v, b.idx, firstIdx, centre); }

}  // namespace

// ---------------------------------------------------------------- fish

Mesh MakeFish() {
  // Deep-bodied reef fish, nose at +X (x = 0.5), tail fin tip at x = -0.5.
  MeshBuilder b;
  const int R = 10, H = 6;
  auto bodyX = [](float s) { return 0.5f - 0.7f * s; };
  auto halfH = [](float s) {
    return 0.028f + 0.2f * float(std::pow(std::sin(kPi * std::pow(s, 0.72)), 0.85));
  };
  auto halfW = [](float s) { return 0.018f + 0.062f * float(std::sin(kPi * std::pow(s, 0.6))); };
  auto uvOf = [](Vec3 p, float& u, float& v) { u = 0.5f - p.x, v = (0.25f - p.y) * 2.0f; };
  for (int side = -1; side <= 1; side += 2) {
    size_t fi = b.idx.size();
    uint32_t first = uint32_t(b.v.size());
    for (int r = 0; r < R; ++r) {
      float s = 0.05f + 0.95f * float(r) / float(R - 1);
      for (int i = 0; i <= H; ++i) {
        double th = kPi * i / H;  // top -> bottom over this side
        float hh = halfH(s) * (std::cos(th) < 0 ? 0.92f : 1.0f);
        Vec3 p{bodyX(s), hh * float(std::cos(th)) - 0.01f, float(side) * halfW(s) * float(std::sin(th))};
        float u, v;
        uvOf(p, u, v);
        b.Add(p, u, v);
      }
    }
    b.Grid(first, R, H + 1, false);
    float u, v;
    uvOf({0.5f, -0.005f, 0}, u, v);
    uint32_t nose = b.Add({0.5f, -0.005f, 0}, u, v);
    uvOf({bodyX(1.0f) - 0.01f, -0.01f, 0}, u, v);
    uint32_t tail = b.Add({bodyX(1.0f) - 0.01f, -0.01f, 0}, u, v);
    uint32_t lastRing = first + uint32_t((R - 1) * (H + 1));
    for (int i = 0; i < H; ++i) {
      b.Tri(first + uint32_t(i + 1), first + uint32_t(i), nose);
      b.Tri(lastRing + uint32_t(i), lastRing + uint32_t(i + 1), tail);
    }
    OrientAll(b, fi, {0.1f, -0.01f, 0});
  }
  // Fins: flat sheets; a strip from root to edge.
  auto strip = [&](const std::vector<Vec3>& root, const std::vector<Vec3>& edge) {
    uint32_t first = uint32_t(b.v.size());
    for (size_t i = 0; i < root.size(); ++i) {
      float u, v;
      uvOf(root[i], u, v);
      b.Add(root[i], u, v);
      uvOf(edge[i], u, v);
      b.Add(edge[i], u, v);
    }
    for (size_t i = 0; i + 1 < root.size(); ++i) {
      uint32_t a = first + uint32_t(2 * i);
      b.Quad(a, a + 2, a + 3, a + 1);
    }
  };
  {
    // Forked tail.
    std::vector<Vec3> root, edge;
    for (int i = 0; i < 7; ++i) {
      float q = i / 6.0f;
      float fork = 0.13f * float(std::pow(1 - std::abs(2 * q - 1), 1.3));
      root.push_back({bodyX(1.0f) + 0.02f, -0.01f + (q - 0.5f) * 0.06f, 0});
      edge.push_back({-0.5f + fork, -0.01f + (q - 0.5f) * 0.46f, 0});
    }
    strip(root, edge);
  }
  {
    // Dorsal and anal fins along the back and belly, swept back.
    std::vector<Vec3> root, edge;
    for (int i = 0; i < 6; ++i) {
      float s = 0.28f + 0.62f * i / 5.0f;
      float hgt = 0.11f * float(std::sin(kPi * (0.15 + 0.85 * i / 5.0)));
      root.push_back({bodyX(s), halfH(s) - 0.02f, 0});
      edge.push_back({bodyX(s) - 0.09f, halfH(s) + hgt + 0.01f, 0});
    }
    strip(root, edge);
    root.clear(), edge.clear();
    for (int i = 0; i < 4; ++i) {
      float s = 0.55f + 0.35f * i / 3.0f;
      float hgt = 0.08f * float(std::sin(kPi * (0.2 + 0.8 * i / 3.0)));
      root.push_back({bodyX(s), -halfH(s) * 0.92f + 0.01f, 0});
      edge.push_back({bodyX(s) - 0.08f, -halfH(s) * 0.92f - hgt - 0.01f, 0});
    }
    strip(root, edge);
  }
  for (int side = -1; side <= 1; side += 2) {
    // Pectoral fins behind the gills.
    std::vector<Vec3> root, edge;
    for (int i = 0; i < 3; ++i) {
      float t = i / 2.0f;
      root.push_back({bodyX(0.3f), -0.05f + 0.05f * t, side * (halfW(0.3f) * 0.9f)});
      edge.push_back({bodyX(0.3f) - 0.12f - 0.03f * t, -0.06f + 0.06f * t, side * (halfW(0.3f) + 0.05f)});
    }
    strip(root, edge);
  }
  ComputeNormals(b.v, b.idx);
  Mesh m;
  m.frames.assign(3, b.v);
  m.idx = b.idx;
  // Frames 0 and 2 swing everything behind the head to either side.
  for (int f = 0; f < 3; f += 2) {
    float dir = f == 0 ? 1.0f : -1.0f;
    for (Vertex& v : m.frames[size_t(f)]) {
      float d = std::max(0.0f, 0.1f - v.p.x) / 0.6f;
      if (d <= 0) continue;  // the head stays bit for bit
      v.p.z += dir * 0.17f * d * d;
      v.p.x -= 0.02f * d * d * d;  // keep the tail length as it swings
    }
    ComputeNormals(m.frames[size_t(f)], m.idx);
  }
  FitCounts(m, 261, 852);
  return m;
}

// ---------------------------------------------------------------- shark

namespace {

constexpr float kNoseX = -480, kBodyLen = 800;
float SharkH(float s) {
  return 6 + 98 * float(std::pow(std::sin(kPi * std::pow(std::clamp(s, 0.0f, 1.0f), 0.62)), 0.85)) *
                 (1 - 0.35f * s * s);
}
float SharkW(float s) { return SharkH(s) * (0.86f - 0.36f * s); }
float SharkYc(float s) { return -14 * float(std::sin(kPi * s)) * (1 - s) + 10 * s * s; }

}  // namespace

std::vector<Mesh> MakeSharkPoses() {
  MeshBuilder b;
  const int R = 56, M = 40;
  size_t fi = b.idx.size();
  uint32_t first = uint32_t(b.v.size());
  for (int r = 0; r < R; ++r) {
    float s = 0.015f + 0.985f * float(std::pow(float(r) / float(R - 1), 1.15));
    for (int i = 0; i <= M; ++i) {
      double th = 2 * kPi * i / M;
      float c = float(std::cos(th));
      float hh = SharkH(s) * (c < 0 ? 0.78f : 1.0f);  // flatter belly
      Vec3 p{kNoseX + kBodyLen * s, SharkYc(s) + hh * c, SharkW(s) * float(std::sin(th))};
      b.Add(p, 0, float(i) / M);
    }
  }
  b.Grid(first, R, M + 1, false);
  uint32_t nose = b.Add({kNoseX - 6, SharkYc(0) + 2, 0}, 0, 0);
  uint32_t tail = b.Add({kNoseX + kBodyLen + 12, SharkYc(1), 0}, 0, 0);
  uint32_t lastRing = first + uint32_t((R - 1) * (M + 1));
  for (int i = 0; i < M; ++i) {
    b.Tri(first + uint32_t(i + 1), first + uint32_t(i), nose);
    b.Tri(lastRing + uint32_t(i), lastRing + uint32_t(i + 1), tail);
  }
  OrientAll(b, fi, {0, 0, 0});
  auto at = [](float s, float th) {
    float c = float(std::cos(th));
    return Vec3{kNoseX + kBodyLen * s, SharkYc(s) + SharkH(s) * (c < 0 ? 0.78f : 1.0f) * c * 0.9f,
                SharkW(s) * float(std::sin(th)) * 0.9f};
  };
  auto fin = [&](Vec3 lead, Vec3 trail, Vec3 tip, Vec3 nrm, float thick, int levels, int loop, float sweep,
                 Vec3 sweepDir) {
    size_t f = b.idx.size();
    AddFin(b, lead, trail, tip, Normalize(nrm), thick, levels, loop, sweep, sweepDir);
    // Fins are thin: orient each against its mid-plane.
    Vec3 mid = (lead + trail) * 0.5f;
    double score = 0;
    for (size_t t = f; t < b.idx.size(); t += 3) {
      Vec3 a = b.v[b.idx[t]].p, bb = b.v[b.idx[t + 1]].p, cc = b.v[b.idx[t + 2]].p;
      Vec3 n = Cross(bb - a, cc - a);
      Vec3 cen = (a + bb + cc) * (1.0f / 3);
      float side = Dot(cen - mid, Normalize(nrm));
      score += Dot(n, Normalize(nrm)) * side;
    }
    if (score < 0)
      for (size_t t = f; t < b.idx.size(); t += 3) std::swap(b.idx[t + 1], b.idx[t + 2]);
  };
  const double up = 0, down = kPi;
  // First dorsal fin: tall, swept back.
  fin(at(0.33f, float(up)), at(0.5f, float(up)), {kNoseX + kBodyLen * 0.56f, SharkYc(0.45f) + SharkH(0.45f) + 150, 0},
      {0, 0, 1}, 11, 8, 14, 18, {1, 0, 0});
  // Pectoral fins: long, down and back.
  for (int side = -1; side <= 1; side += 2) {
    float th = float(kPi / 2 + 0.75) * side;
    Vec3 lead = at(0.25f, th), trail = at(0.37f, th);
    Vec3 tip{kNoseX + kBodyLen * 0.47f, SharkYc(0.3f) - 120, float(side) * 215};
    Vec3 nrm = Cross(trail - lead, tip - lead);
    fin(lead, trail, tip, nrm, 10, 8, 14, 16, {1, 0, 0});
  }
  // Second dorsal, anal and pelvic fins: small.
  fin(at(0.74f, float(up)), at(0.8f, float(up)), {kNoseX + kBodyLen * 0.84f, SharkYc(0.8f) + SharkH(0.8f) + 34, 0},
      {0, 0, 1}, 4, 6, 10, 3, {1, 0, 0});
  fin(at(0.76f, float(down)), at(0.82f, float(down)), {kNoseX + kBodyLen * 0.85f, SharkYc(0.8f) - SharkH(0.8f) - 30, 0},
      {0, 0, 1}, 4, 6, 10, 3, {1, 0, 0});
  for (int side = -1; side <= 1; side += 2) {
    float th = float(kPi * 0.8) * side;
    Vec3 lead = at(0.6f, th), trail = at(0.66f, th);
    Vec3 tip{kNoseX + kBodyLen * 0.7f, SharkYc(0.62f) - SharkH(0.62f) - 30, float(side) * 52};
    fin(lead, trail, tip, Cross(trail - lead, tip - lead), 4, 6, 10, 3, {1, 0, 0});
  }
  // Tail: a tall upper lobe and a shorter lower one.
  fin(at(0.9f, float(up)), {kNoseX + kBodyLen + 10, SharkYc(1), 0}, {kNoseX + kBodyLen + 240, SharkYc(1) + 235, 0},
      {0, 0, 1}, 9, 10, 14, 30, {-0.5f, 1, 0});
  fin(at(0.92f, float(down)), {kNoseX + kBodyLen + 10, SharkYc(1), 0},
      {kNoseX + kBodyLen + 150, SharkYc(1) - 150, 0}, {0, 0, 1}, 8, 10, 14, 18, {-0.5f, -1, 0});
  // Texture coordinates: u along the body, v round it, mirrored so both
  // flanks and every fin pick the colour of where they grow.
  for (Vertex& v : b.v) {
    float s = (v.p.x - kNoseX) / kBodyLen;
    float sc = std::clamp(s, 0.0f, 1.0f);
    float a = float(std::atan2(v.p.z, v.p.y - SharkYc(sc)));
    v.u = std::clamp((v.p.x - kNoseX + 6) / 1046.0f, 0.0f, 1.0f);
    float half = std::abs(a) / float(2 * kPi);
    if (&v >= &b.v[first] && &v < &b.v[first] + R * (M + 1)) {
      // Body rings keep the seam values they were built with.
    } else if (std::abs(v.p.z) > SharkW(sc) * 0.95f && v.p.y < SharkYc(sc)) {
      v.v = 0.2f + 0.1f * std::min(1.0f, half);  // pectoral and pelvic fins: flank grey
    } else {
      v.v = half;
    }
  }
  // Poses: a travelling wave of sideways flexing, stronger towards the tail;
  // the origin stays on the centre line. The four poses are frames of one
  // mesh while the counts are fitted, so they keep one index list.
  Mesh all;
  all.idx = b.idx;
  for (int k = 0; k < 4; ++k) {
    double ph = kPi / 2 * k;
    auto bend = [&](float x) {
      double s = (x - kNoseX) / kBodyLen;
      double amp = 14 + 120 * std::pow(std::max(0.0, s), 2.2);
      return amp * std::sin(2 * kPi * 0.85 * s - ph);
    };
    std::vector<Vertex> f = b.v;
    double atOrigin = bend(0);
    for (Vertex& v : f) v.p.z += float(bend(v.p.x) - atOrigin);
    ComputeNormals(f, all.idx);
    all.frames.push_back(std::move(f));
  }
  FitCounts(all, 3952, 19296);
  std::vector<Mesh> poses;
  for (auto& f : all.frames) {
    Mesh m;
    m.idx = all.idx;
    m.frames.push_back(std::move(f));
    poses.push_back(std::move(m));
  }
  return poses;
}

}  // namespace assetgen
