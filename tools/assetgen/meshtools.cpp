// Mesh helpers: normals, orientation, exact vertex/index counts, box fitting.
#include <algorithm>
#include <map>
#include <utility>

#include "gen.h"

namespace assetgen {

// Joins a row-major lattice of vertices, starting at index first, into quads. With wrapCols the
// last column is joined back to column 0, which closes a tube: 2 rows of 4 columns give 4 quads
// instead of 3, and at c = 3 the modulo turns column 4 into 0. Unwrapped, c + 1 stays below cols
// and the modulo does nothing.
void MeshBuilder::Grid(uint32_t first, int rows, int cols, bool wrapCols) {
  int cc = wrapCols ? cols : cols - 1;
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c < cc; ++c) {
      uint32_t a = first + uint32_t(r * cols + c);
      uint32_t b = first + uint32_t(r * cols + (c + 1) % cols);
      uint32_t d = first + uint32_t((r + 1) * cols + c);
      uint32_t e = first + uint32_t((r + 1) * cols + (c + 1) % cols);
      Quad(a, b, e, d);
    }
}

// Replaces the normals with the sum of the face normals around each vertex. The cross products
// stay unnormalised, so a triangle weighs in by its area. Vertices that share a place but not an
// index are not smoothed together.
void ComputeNormals(std::vector<Vertex>& v, const std::vector<uint32_t>& idx) {
  for (Vertex& x : v) x.n = {0, 0, 0};
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    Vertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
    Vec3 n = Cross(b.p - a.p, c.p - a.p);
    a.n = a.n + n, b.n = b.n + n, c.n = c.n + n;
  }
  for (Vertex& x : v) x.n = Normalize(x.n);
}

// Flips all triangles from firstIndex on, or none, so winding must already be consistent within
// that part. Each term is six times the signed volume of the tetrahedron from centre to the
// triangle; a negative sum means the part faces inwards. Stored normals are left alone.
void OrientOutward(std::vector<Vertex>& v, std::vector<uint32_t>& idx, size_t firstIndex, Vec3 centre) {
  double score = 0;
  for (size_t t = firstIndex; t + 2 < idx.size(); t += 3) {
    Vec3 a = v[idx[t]].p, b = v[idx[t + 1]].p, c = v[idx[t + 2]].p;
    Vec3 n = Cross(b - a, c - a);
    Vec3 m = (a + b + c) * (1.0f / 3) - centre;
    score += Dot(n, m);
  }
  if (score < 0)
    for (size_t t = firstIndex; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
}

// An empty list leaves the box inverted, with lo at 1e30 and hi at -1e30.
void Bounds(const std::vector<Vertex>& v, Vec3& lo, Vec3& hi) {
  lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
  for (const Vertex& x : v) {
    lo = {std::min(lo.x, x.p.x), std::min(lo.y, x.p.y), std::min(lo.z, x.p.z)};
    hi = {std::max(hi.x, x.p.x), std::max(hi.y, x.p.y), std::max(hi.z, x.p.z)};
  }
}

// Frame 0 sets the scale for every frame, so the frames keep their motion relative to each other;
// whatever another frame has outside frame 0's bounds is clamped to the box. Frame 0 needs some
// extent on each axis, because the scale divides by it.
void FitBox(Mesh& m, Vec3 lo, Vec3 hi) {
  Vec3 blo, bhi;
  Bounds(m.frames[0], blo, bhi);
  Vec3 s{(hi.x - lo.x) / (bhi.x - blo.x), (hi.y - lo.y) / (bhi.y - blo.y), (hi.z - lo.z) / (bhi.z - blo.z)};
  for (auto& f : m.frames)
    for (Vertex& v : f) {
      v.p = {lo.x + (v.p.x - blo.x) * s.x, lo.y + (v.p.y - blo.y) * s.y, lo.z + (v.p.z - blo.z) * s.z};
      // Rounding may leave a hair outside the box; keep the box exact.
      v.p = {std::clamp(v.p.x, lo.x, hi.x), std::clamp(v.p.y, lo.y, hi.y), std::clamp(v.p.z, lo.z, hi.z)};
      // Normals scale by the inverse, or they would tilt off the surface: with s = (2, 1, 1), (1,
      // 1, 0) turns into (0.5, 1, 0) before normalising.
      if (Length(v.n) > 0) v.n = Normalize({v.n.x / s.x, v.n.y / s.y, v.n.z / s.z});
    }
}

namespace {

using Edge = std::pair<uint32_t, uint32_t>;

Vertex Midpoint(const Vertex& a, const Vertex& b) {
  Vertex m;
  m.p = (a.p + b.p) * 0.5f;
  m.n = Normalize(a.n + b.n);
  m.u = (a.u + b.u) * 0.5f, m.v = (a.v + b.v) * 0.5f;
  return m;
}

// Splits up to `interior` edges shared by two triangles and `boundary` edges
// of one triangle, longest first, each triangle at most once per call.
void SplitEdges(Mesh& m, size_t& interior, size_t& boundary) {
  std::map<Edge, std::vector<uint32_t>> edges;
  size_t tris = m.idx.size() / 3;
  for (uint32_t t = 0; t < tris; ++t)
    for (int k = 0; k < 3; ++k) {
      uint32_t a = m.idx[t * 3 + k], b = m.idx[t * 3 + (k + 1) % 3];
      // The smaller index goes first, so neighbours that run along the edge in opposite directions
      // find the same key.
      edges[{std::min(a, b), std::max(a, b)}].push_back(t);
    }
  std::vector<std::pair<float, Edge>> order;
  const auto& f0 = m.frames[0];
  for (const auto& [e, ts] : edges)
    if (ts.size() <= 2) order.push_back({Length(f0[e.first].p - f0[e.second].p), e});
  // Equal lengths keep the map's order, so the same mesh gives the same splits.
  std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<bool> used(tris, false);
  for (const auto& [len, e] : order) {
    if (interior == 0 && boundary == 0) break;
    const auto& ts = edges[e];
    if (len <= 0) continue;
    if (ts.size() == 2 ? interior == 0 : boundary == 0) continue;
    bool free = true;
    for (uint32_t t : ts) free = free && !used[t];
    // A split triangle no longer matches the edge map built above, so it has to wait for the next
    // call.
    if (!free) continue;
    uint32_t mid = uint32_t(m.VertexCount());
    for (auto& f : m.frames) f.push_back(Midpoint(f[e.first], f[e.second]));
    for (uint32_t t : ts) {
      used[t] = true;
      uint32_t* tri = &m.idx[t * 3];
      int k = 0;
      while (!((tri[k] == e.first && tri[(k + 1) % 3] == e.second) ||
               (tri[k] == e.second && tri[(k + 1) % 3] == e.first)))
        ++k;
      uint32_t a = tri[k], b = tri[(k + 1) % 3], c = tri[(k + 2) % 3];
      // Triangle a, b, c becomes a, mid, c in place and mid, b, c at the end, both with the old
      // winding. The insert may reallocate idx, so tri is dead after it.
      tri[0] = a, tri[1] = mid, tri[2] = c;
      m.idx.insert(m.idx.end(), {mid, b, c});
      tri = nullptr;
    }
    if (ts.size() == 2) --interior; else --boundary;
  }
}

}  // namespace

// Splits first, since each split adds a vertex too, then makes up the missing vertices with
// copies. It only adds and never removes.
void FitCounts(Mesh& m, size_t vertices, size_t indices) {
  size_t targetTris = indices / 3;
  for (int pass = 0; pass < 64; ++pass) {
    size_t tris = m.idx.size() / 3;
    if (tris >= targetTris) break;
    size_t dT = targetTris - tris;
    // An interior split adds two triangles and a boundary split one: 7 missing ask for 3 interior
    // and 1 boundary. A pass may manage fewer, hence the loop.
    size_t interior = dT / 2, boundary = dT % 2;
    size_t before = m.idx.size();
    SplitEdges(m, interior, boundary);
    if (m.idx.size() == before) {
      // No boundary edge for an odd remainder: split an interior one instead.
      if (interior == 0 && boundary == 1) {
        size_t one = 1, none = 0;
        SplitEdges(m, one, none);
      }
      break;
    }
  }
  // Remaining vertices: give single triangle corners their own copy.
  std::vector<uint32_t> refs(m.VertexCount(), 0);
  for (uint32_t i : m.idx) ++refs[i];
  size_t need = vertices > m.VertexCount() ? vertices - m.VertexCount() : 0;
  // Seven sweeps with stride 7 visit each corner once and spread the copies over the mesh.
  size_t stride = 7;
  for (size_t start = 0; need > 0 && start < stride; ++start)
    for (size_t c = start; need > 0 && c < m.idx.size(); c += stride) {
      uint32_t v = m.idx[c];
      // A vertex with one corner left is skipped, as a copy would leave the original unused.
      if (refs[v] < 2) continue;
      --refs[v];
      uint32_t copy = uint32_t(m.VertexCount());
      for (auto& f : m.frames) f.push_back(f[v]);
      refs.push_back(1);
      m.idx[c] = copy;
      --need;
    }
}

}  // namespace assetgen
