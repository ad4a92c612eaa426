// Contact sheet: every picture side by side and every mesh from three sides,
// drawn by a small software rasterizer with textured, lit triangles.
#include <algorithm>
#include <functional>

#include "gen.h"

namespace assetgen {

namespace {

// Depth starts far away and is not cleared between draws: views share the canvas but have separate
// viewports, while meshes drawn into one view hide each other through it.
struct Canvas {
  Image img;
  std::vector<float> depth;
  Canvas(int w, int h) : img(w, h), depth(size_t(w) * h, 1e30f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.Set(x, y, 0.13, 0.16, 0.19);
  }
};

// cx and cy are the view-plane point shown in the middle of the viewport; only the orthographic
// path reads them.
struct View {
  int x0, y0, w, h;  // viewport
  Vec3 eye, right, up, fwd;
  bool perspective = false;
  float scale = 1;  // ortho pixels per unit, or perspective focal length in pixels
  float cx = 0, cy = 0;
};

// upHint must not be parallel to the line of sight, or the cross product for right vanishes. up
// needs no normalising, being the product of two perpendicular unit vectors.
View LookAt(int x0, int y0, int w, int h, Vec3 eye, Vec3 target, Vec3 upHint) {
  View v;
  v.x0 = x0, v.y0 = y0, v.w = w, v.h = h;
  v.eye = eye;
  v.fwd = Normalize(target - eye);
  v.right = Normalize(Cross(v.fwd, upHint));
  v.up = Cross(v.right, v.fwd);
  return v;
}

// Frames the view on a box (orthographic): centre and scale from its corners.
void FitOrtho(View& v, Vec3 lo, Vec3 hi) {
  float minx = 1e30f, maxx = -1e30f, miny = 1e30f, maxy = -1e30f;
  // The bits of k pick lo or hi per axis: k = 5 is hi.x, lo.y, hi.z.
  for (int k = 0; k < 8; ++k) {
    Vec3 p{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
    Vec3 d = p - v.eye;
    float sx = Dot(d, v.right), sy = Dot(d, v.up);
    minx = std::min(minx, sx), maxx = std::max(maxx, sx), miny = std::min(miny, sy), maxy = std::max(maxy, sy);
  }
  // The tighter direction decides and a tenth stays free: a 10 x 10 box in a 300 x 150 viewport
  // gets 0.9 * min(30, 15) = 13.5 pixels per unit. The 1e-6 keeps a box seen edge-on from dividing
  // by zero.
  v.scale = 0.9f * std::min(v.w / std::max(maxx - minx, 1e-6f), v.h / std::max(maxy - miny, 1e-6f));
  v.cx = (minx + maxx) * 0.5f, v.cy = (miny + maxy) * 0.5f;
}

// The image is borrowed and must outlive the draw; without one, Sample gives plain grey.
struct Texture {
  const Image* img = nullptr;
  bool alphaTest = false;
};

// Nearest texel, repeating in both directions. The remainder of a negative number is negative,
// hence the correction: u = -0.25 at width 256 gives -64, then 192.
void Sample(const Texture& t, float u, float v, double c[4]) {
  if (!t.img) {
    c[0] = c[1] = c[2] = 0.8, c[3] = 1;
    return;
  }
  int w = t.img->w, h = t.img->h;
  int x = int(std::floor(u * w)) % w, y = int(std::floor(v * h)) % h;
  if (x < 0) x += w;
  if (y < 0) y += h;
  const uint8_t* p = t.img->At(x, y);
  for (int k = 0; k < 4; ++k) c[k] = p[k] / 255.0;
}

struct ScreenVert {
  float x, y, z, iw;  // screen position, depth, 1/w
  Vec3 n;
  float u, v;
};

// Returns false for a point nearer than 0.1 in perspective, before the division by sz;
// DrawTriangles then drops the whole triangle rather than clipping it. Screen y is subtracted
// because image rows run downwards.
bool Project(const View& v, const Vertex& in, ScreenVert& o) {
  Vec3 d = in.p - v.eye;
  float sx = Dot(d, v.right), sy = Dot(d, v.up), sz = Dot(d, v.fwd);
  if (v.perspective) {
    if (sz < 0.1f) return false;
    o.x = v.x0 + v.w * 0.5f + v.scale * sx / sz;
    o.y = v.y0 + v.h * 0.5f - v.scale * sy / sz;
    o.iw = 1 / sz;
  } else {
    o.x = v.x0 + v.w * 0.5f + v.scale * (sx - v.cx);
    o.y = v.y0 + v.h * 0.5f - v.scale * (sy - v.cy);
    // A constant 1 turns the perspective correction in DrawTriangles into plain linear
    // interpolation.
    o.iw = 1;
  }
  o.z = sz;
  o.n = in.n;
  o.u = in.u, o.v = in.v;
  return true;
}

// Projects each vertex once, then fills the triangles pixel by pixel with a depth test. Neither
// winding is culled: dividing by the signed area makes the weights inside positive for both.
void DrawTriangles(Canvas& cv, const View& view, const std::vector<Vertex>& verts, const std::vector<uint32_t>& idx,
                   const Texture& tex, Col tint = {1, 1, 1}) {
  const Vec3 light = Normalize(Vec3{-0.35f, 1.0f, -0.45f});
  std::vector<ScreenVert> sv(verts.size());
  std::vector<bool> ok(verts.size());
  for (size_t i = 0; i < verts.size(); ++i) ok[i] = Project(view, verts[i], sv[i]);
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    if (!ok[idx[t]] || !ok[idx[t + 1]] || !ok[idx[t + 2]]) continue;
    const ScreenVert &a = sv[idx[t]], &b = sv[idx[t + 1]], &c = sv[idx[t + 2]];
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(area) < 1e-8f) continue;
    // Clipping to the viewport, not the canvas, keeps a view from painting over its neighbours.
    int minx = std::max(view.x0, int(std::floor(std::min({a.x, b.x, c.x}))));
    int maxx = std::min(view.x0 + view.w - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    int miny = std::max(view.y0, int(std::floor(std::min({a.y, b.y, c.y}))));
    int maxy = std::min(view.y0 + view.h - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = miny; y <= maxy; ++y)
      for (int x = minx; x <= maxx; ++x) {
        float px = x + 0.5f, py = y + 0.5f;
        float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        float iw = w0 * a.iw + w1 * b.iw + w2 * c.iw;
        // Screen weights are linear in 1/w, not in the attributes, so they are corrected here:
        // halfway between depths 1 and 3, k is 0.75 and 0.25, which gives depth 1.5 and not 2.
        float k0 = w0 * a.iw / iw, k1 = w1 * b.iw / iw, k2 = w2 * c.iw / iw;
        float z = k0 * a.z + k1 * b.z + k2 * c.z;
        size_t o = size_t(y) * cv.img.w + size_t(x);
        if (z >= cv.depth[o]) continue;
        double col[4];
        Sample(tex, k0 * a.u + k1 * b.u + k2 * c.u, k0 * a.v + k1 * b.v + k2 * c.v, col);
        // Tested before depth is written, so the cut-away texels of a plant hide nothing behind
        // them.
        if (tex.alphaTest && col[3] < 0.5) continue;
        Vec3 n = Normalize(a.n * k0 + b.n * k1 + c.n * k2);
        // Light runs from 0.38 on faces turned away to 1.10 on those facing it.
        double lit = 0.38 + 0.72 * std::max(0.0f, Dot(n, light));
        cv.depth[o] = z;
        cv.img.Set(x, y, col[0] * lit * tint.r, col[1] * lit * tint.g, col[2] * lit * tint.b, 1);
      }
  }
}

// Scales to a square by nearest texel. With checker, alpha blends over 8-pixel squares; without
// it, alpha is ignored and the bare colour shows.
void Blit(Canvas& cv, const Image& src, int x0, int y0, int size, bool checker) {
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int sx = x * src.w / size, sy = y * src.h / size;
      const uint8_t* p = src.At(sx, sy);
      double a = p[3] / 255.0;
      double bg = checker ? (((x / 8) + (y / 8)) % 2 ? 0.55 : 0.35) : 0.0;
      if (!checker) a = 1;
      cv.img.Set(x0 + x, y0 + y, Mix(bg, p[0] / 255.0, a), Mix(bg, p[1] / 255.0, a), Mix(bg, p[2] / 255.0, a));
    }
}

// Plants as upright quads facing the view, drawn with the frond texture.
void DrawPlants(Canvas& cv, const View& view, const std::vector<Vec3>& plants, const Image& grass) {
  std::vector<Vertex> v;
  std::vector<uint32_t> idx;
  // Flattened to the horizontal so that the quads stand upright even when the view is tilted.
  Vec3 right = Normalize(Vec3{view.right.x, 0, view.right.z});
  for (const Vec3& c : plants) {
    uint32_t f = uint32_t(v.size());
    Vec3 corners[4] = {c - right * 1.8f, c - right * 1.8f + Vec3{0, 4, 0}, c + right * 1.8f,
                       c + right * 1.8f + Vec3{0, 4, 0}};
    float uvs[4][2] = {{1 / 256.f, 255 / 256.f}, {1 / 256.f, 1 / 256.f}, {255 / 256.f, 255 / 256.f}, {255 / 256.f, 1 / 256.f}};
    // The normal points up instead of out of the quad, so plants are lit alike from whichever side
    // they are viewed.
    for (int k = 0; k < 4; ++k) v.push_back({corners[k], {0, 1, 0}, uvs[k][0], uvs[k][1]});
    idx.insert(idx.end(), {f, f + 1, f + 2, f + 2, f + 1, f + 3});
  }
  DrawTriangles(cv, view, v, idx, {&grass, true});
}

}  // namespace

Bytes MakeContactSheet() {
  const int W = 1920;
  // Pictures.
  std::vector<std::pair<Image, bool>> pics;
  Image shark = MakeSharkSkin(), sand = MakeSand(), rock = MakeRock(), chest = MakeChestWood(), fish = MakeFishSkin(),
        planks = MakeWreckPlanks(), glow = MakeGlow();
  // Encoded and decoded again, so the sheet shows the grass with its compression losses.
  Image grass = DecodeDxt3(EncodeDdsDxt3(MakeSeaGrass()));
  Image bone(2, 2);
  for (int i = 0; i < 4; ++i) bone.rgba[size_t(i) * 4] = 247, bone.rgba[size_t(i) * 4 + 1] = 242, bone.rgba[size_t(i) * 4 + 2] = 188;
  for (const Image* p : {&shark, &sand, &rock, &chest, &fish, &planks, &bone}) pics.push_back({*p, false});
  pics.push_back({grass, true});
  pics.push_back({glow, true});
  for (int f : {0, 8, 16, 24, 31}) pics.push_back({MakeCausticFrame(f), false});
  // Rounds up to rows of ten: 14 pictures take 2 rows. The positions below build on this, so the
  // canvas height follows the number of pictures.
  const int tile = 180, rowsPics = int((pics.size() + 9) / 10);
  const int skyTop = 12 + rowsPics * (tile + 8), skyTile = 120;
  const int tilesTop = skyTop + 3 * skyTile + 16;
  const int view = 300;
  const int sceneH = 640;
  const int H = tilesTop + 6 * (view / 2 + 8) + sceneH + 24;
  Canvas cv(W, H);
  for (size_t i = 0; i < pics.size(); ++i)
    Blit(cv, pics[i].first, 12 + int(i % 10) * (tile + 8), 12 + int(i / 10) * (tile + 8), tile, pics[i].second);
  // Sky cube as a cross: -X +Z +X -Z in the middle row, +Y above, -Y below.
  const int cross[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
  for (int f = 0; f < 6; ++f)
    Blit(cv, MakeSkyFace(f), 12 + cross[f][0] * skyTile, skyTop + cross[f][1] * skyTile, skyTile, false);
  // Tiling checks: 2 x 2 repeats of the tileable pictures, right of the cross.
  {
    Image caustic0 = MakeCausticFrame(0);
    int j = 0;
    for (const Image* p : {&sand, &rock, &caustic0, &planks}) {
      // Each check is 256 pixels wide, which leaves a gap of 16 in the step of 272.
      int x = 12 + 4 * skyTile + 24 + j++ * 272;
      for (int k = 0; k < 4; ++k) Blit(cv, *p, x + (k % 2) * 128, skyTop + (k / 2) * 128, 128, false);
    }
  }
  // Points at the meshes and images above, which have to stay alive and in place until the drawing
  // is done.
  struct Item {
    const Mesh* mesh;
    const Image* tex;
    size_t frame;
  };
  Mesh seabed = MakeSeabed(), rocks = MakeRocks(), skeleton = MakeSkeleton(), chestMesh = MakeChest(),
       wreck = MakeWreck(), fishMesh = MakeFish();
  std::vector<Mesh> poses = MakeSharkPoses();
  std::vector<Item> items = {{&rocks, &rock, 0},     {&skeleton, &bone, 0}, {&chestMesh, &chest, 0},
                             {&wreck, &planks, 0},   {&fishMesh, &fish, 0}, {&fishMesh, &fish, 1},
                             {&fishMesh, &fish, 2},  {&poses[0], &shark, 0}, {&poses[1], &shark, 0},
                             {&poses[2], &shark, 0}, {&poses[3], &shark, 0}, {&seabed, &sand, 0}};
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    const auto& verts = it.mesh->frames[it.frame];
    Vec3 lo, hi;
    Bounds(verts, lo, hi);
    Vec3 c = (lo + hi) * 0.5f;
    // The full diagonal plus 1 puts the eye outside the box. The views are orthographic, so this
    // distance has no effect on the size drawn.
    float r = Length(hi - lo) + 1;
    // Three sides: oblique front, side, top; two items per row of six views.
    const Vec3 dirs[3] = {Normalize(Vec3{-0.6f, 0.45f, -1}), {1, 0.0001f, 0}, {0.0001f, 1, 0.0002f}};
    for (int k = 0; k < 3; ++k) {
      int col = int(i % 2) * 3 + k, row = int(i / 2);
      int x0 = 12 + col * (view + 12), y0 = tilesTop + row * (view / 2 + 8);
      // Twelve items fill the six rows reserved in H; a further one would run into the scene
      // below.
      if (row >= 6) break;
      // The top view looks along y, so it needs z as its up hint.
      View v = LookAt(x0, y0, view, view / 2, c + dirs[k] * r, c, k == 2 ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
      FitOrtho(v, lo, hi);
      DrawTriangles(cv, v, verts, it.mesh->idx, {it.tex, false});
    }
  }
  // The scene from the viewer's place, with everything that stands still and the plants.
  {
    std::vector<Vec3> plants = MakePlantPositions();
    int y0 = tilesTop + 6 * (view / 2 + 8) + 8;
    int h = H - y0 - 12;
    View v = LookAt(12, y0, W / 2 - 18, h, {0, 0, -5}, {0, -4, 8}, {0, 1, 0});
    v.perspective = true;
    // A focal length of 0.62 widths gives a horizontal field of view of about 78 degrees.
    v.scale = float(v.w) * 0.62f;
    View top = LookAt(W / 2 + 6, y0, W / 2 - 18, h, {0, 80, 8}, {0, -8, 8.0001f}, {0, 0, 1});
    // A fixed box, not the meshes' bounds, sets this scale; what falls outside the viewport is cut
    // off.
    FitOrtho(top, {-45, -10, -25}, {30, 10, 45});
    for (View* vv : {&v, &top}) {
      DrawTriangles(cv, *vv, seabed.frames[0], seabed.idx, {&sand, false});
      DrawTriangles(cv, *vv, rocks.frames[0], rocks.idx, {&rock, false});
      DrawTriangles(cv, *vv, skeleton.frames[0], skeleton.idx, {&bone, false});
      DrawTriangles(cv, *vv, chestMesh.frames[0], chestMesh.idx, {&chest, false});
      DrawTriangles(cv, *vv, wreck.frames[0], wreck.idx, {&planks, false});
      // Shark 2 at its start (0, 0, 35), scaled, and a fish nearby.
      std::vector<Vertex> sh = poses[0].frames[0];
      // Works on a copy, as the pose is shared by both views. The scale is uniform, so the normals
      // stay valid.
      for (Vertex& x : sh) x.p = x.p * 0.0045f + Vec3{0, 0, 35};
      DrawTriangles(cv, *vv, sh, poses[0].idx, {&shark, false});
      std::vector<Vertex> fi = fishMesh.frames[0];
      for (Vertex& x : fi) x.p = x.p * 1.0f + Vec3{1.5f, 0.9f, 5};
      DrawTriangles(cv, *vv, fi, fishMesh.idx, {&fish, false});
      DrawPlants(cv, *vv, plants, grass);
    }
  }
  return EncodePng(cv.img);
}

}  // namespace assetgen
