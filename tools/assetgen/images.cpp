// The pictures: procedural, from fixed seeds. Tileable ones use periodic noise.
#include <algorithm>

#include "gen.h"

namespace assetgen {

namespace {

// Periodic cellular noise: distances to the nearest and second nearest
// feature point on a torus of `cells` x `cells`; points orbit with `phase`.
void Worley(double x, double y, int cells, double phase, uint32_t seed, double& f1, double& f2) {
  // Scans the 3 x 3 block of cells round the sample and keeps the two smallest distances. With
  // hashes in 0..1 a point sits at 0.2..0.8 of its cell and orbits by at most 0.24, so it strays
  // no more than 0.04 outside.
  int cx = int(std::floor(x)), cy = int(std::floor(y));
  f1 = f2 = 1e9;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      int gx = cx + i, gy = cy + j;
      // The hash takes the wrapped cell while the position keeps the unwrapped one, so points
      // match across the tile edge and distances stay right. The second % is needed because C++
      // keeps the sign: with 5 cells, -1 % 5 is -1, and adding 5 gives 4.
      int wx = ((gx % cells) + cells) % cells, wy = ((gy % cells) + cells) % cells;
      double ox = 0.2 + 0.6 * HashUnit(wx, wy, 1, seed), oy = 0.2 + 0.6 * HashUnit(wx, wy, 2, seed);
      // Whole turns per loop (1 or 2, either way round) so the motion repeats.
      int turns = 1 + int(Hash3(wx, wy, 3, seed) % 2);
      double dirn = (Hash3(wx, wy, 4, seed) & 1) ? 1 : -1;
      double a = dirn * turns * phase + 2 * kPi * HashUnit(wx, wy, 5, seed);
      double rad = 0.12 + 0.12 * HashUnit(wx, wy, 6, seed);
      double px = gx + ox + rad * std::cos(a), py = gy + oy + rad * std::sin(a);
      double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      // The old nearest must move to f2 before f1 is overwritten. Distances 0.5, 0.3, 0.4 in that
      // order end as f1 = 0.3 and f2 = 0.4.
      if (d < f1) f2 = f1, f1 = d;
      else if (d < f2) f2 = d;
    }
}

Col Srgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

}  // namespace

// Brightens the borders between cells in two layers of moving points. Time enters only through
// phase, at whole multiples, so frame 32 would equal frame 0 and frames 0..31 loop without a jump.
Image MakeCausticFrame(int frame) {
  Image img(64, 64);
  double phase = 2 * kPi * frame / 32.0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      double u = x / 64.0, v = y / 64.0;
      // Slow periodic warp makes the cells uneven, like real caustics.
      double wx = 0.05 * std::sin(2 * kPi * v + phase) + 0.03 * std::sin(2 * kPi * (u + v) * 2 - phase);
      double wy = 0.05 * std::cos(2 * kPi * u - phase) + 0.03 * std::cos(2 * kPi * (u - v) * 2 + phase);
      double f1, f2, g1, g2;
      // The scale 5 and the cell count 5 must stay equal: u or v going from 0 to 1 then crosses
      // the whole torus, and the tile edges meet. The warp keeps this, since its sines also use
      // whole wave counts.
      Worley((u + wx) * 5, (v + wy) * 5, 5, phase, 0xCA05u, f1, f2);
      Worley((u - wy) * 10, (v + wx) * 10, 10, -phase, 0xCA06u, g1, g2);
      // f2 - f1 is 0 on the border between two cells, which gives 1; a gap of 0.075 gives about
      // 0.37 and 0.3 about 0.02. The divisor therefore sets the line width.
      double ridge = std::exp(-(f2 - f1) / 0.075);
      double fine = std::exp(-(g2 - g1) / 0.09);
      double val = 0.04 + 0.92 * ridge + 0.22 * fine * (0.4 + 0.6 * ridge) + 0.05 * (1 - f1);
      // Clamp before the power: the sum reaches 1.18 without its f1 term when ridge and fine are
      // both 1, and pow of a negative base with a fractional exponent is NaN.
      val = Clamp01(val);
      val = std::pow(val, 1.15);
      img.Set(x, y, val, val, val, 1.0);
    }
  return img;
}

Image MakeGlow() {
  Image img(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      double dx = (x + 0.5 - 32) / 32, dy = (y + 0.5 - 32) / 32;
      double r = std::sqrt(dx * dx + dy * dy);
      // Past the radius 1 - r * r would be negative and pow would return NaN, hence the test. On
      // the outermost texels the value is so small that alpha rounds to 0.
      double a = r >= 1 ? 0 : std::pow(1 - r * r, 2.2);
      uint8_t* p = img.At(x, y);
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(254 * a));
    }
  return img;
}

Image MakeSand() {
  const int N = 512;
  Image img(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double u = double(x) / N, v = double(y) / N;
      // Ripples: whole wave counts across the tile so it repeats; their phase
      // wanders with periodic noise.
      double warp = 1.6 * Fbm2(u * 4, v * 4, 4, 3, 0x5A01u);
      // Going from u = 0 to u = 1 adds 17 full turns and v adds 6, so the sine continues across
      // the edge; 17.5 would leave a half-wave break.
      double ph = 2 * kPi * (17 * u + 6 * v) + warp * 2.2;
      double rip = std::sin(ph);
      // The sign is handled apart because pow cannot raise a negative base to a fraction. A sine
      // of 0.5 becomes 0.62 and -0.5 becomes -0.33.
      rip = rip > 0 ? std::pow(rip, 0.7) : -std::pow(-rip, 1.6);  // sharp crests, soft troughs
      // The period argument repeats the scale of u and v, 3 here and 32 below. Change the two
      // together or the noise breaks at the tile edge.
      double patches = Fbm2(u * 3, v * 3, 3, 4, 0x5A02u);
      double fine = Fbm2(u * 32, v * 32, 32, 2, 0x5A03u);
      double grain = HashUnit(x, y, 0, 0x5A04u) - 0.5;
      double shell = HashUnit(x, y, 1, 0x5A05u) > 0.9975 ? 1 : 0;
      Col base = MixC(Srgb(198, 178, 138), Srgb(222, 206, 168), Clamp01(0.5 + 0.9 * patches));
      double shade = 1 + 0.085 * rip + 0.05 * fine + 0.07 * grain;
      Col c = Scale(base, shade);
      if (shell) c = MixC(c, Srgb(240, 234, 220), 0.7);
      // A few darker mineral grains.
      if (HashUnit(x, y, 2, 0x5A06u) > 0.996) c = Scale(c, 0.7);
      img.Set(x, y, c.r, c.g, c.b);
    }
  return img;
}

Image MakeRock() {
  const int N = 512;
  Image img(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double u = double(x) / N, v = double(y) / N;
      double f1, f2;
      // Noise bends the cell coordinates so the cracks wander. Its period of 4 spans the tile
      // once, which keeps the edges closed, and the phase of 0 holds the points still.
      Worley(u * 6 + 0.3 * Fbm2(u * 4, v * 4, 4, 2, 0x20C1u), v * 6 + 0.3 * Fbm2(u * 4 + 5, v * 4, 4, 2, 0x20C2u), 6,
             0, 0x20C3u, f1, f2);
      double crack = 1 - std::exp(-(f2 - f1) / 0.05);
      double big = Fbm2(u * 4, v * 4, 4, 5, 0x20C4u, 0.55);
      double grain = Fbm2(u * 48, v * 48, 48, 2, 0x20C5u);
      double strata = std::sin(2 * kPi * (9 * v + 0.6 * big));
      Col base = MixC(Srgb(104, 98, 90), Srgb(150, 142, 128), Clamp01(0.5 + 0.8 * big));
      Col c = Scale(base, 0.9 + 0.1 * crack + 0.1 * grain + 0.06 * strata);
      // Algae and encrusting growth in patches, green-brown.
      double alg = Smooth(0.15, 0.45, Fbm2(u * 5 + 11, v * 5 + 3, 5, 4, 0x20C6u));
      c = MixC(c, Scale(Srgb(92, 110, 70), 0.85 + 0.3 * grain), 0.55 * alg);
      double pink = Smooth(0.35, 0.6, Fbm2(u * 8 + 2, v * 8 + 9, 8, 3, 0x20C7u));
      c = MixC(c, Srgb(168, 120, 118), 0.35 * pink);
      img.Set(x, y, c.r, c.g, c.b);
    }
  return img;
}

// Paints in layers, and the order matters: straps come after the seams so they cross the gaps
// between planks unbroken, and the rim comes last so it darkens wood and iron alike.
Image MakeChestWood() {
  const int N = 256;
  Image img(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double u = double(x) / N, v = double(y) / N;
      int plank = int(v * 4);
      double pv = v * 4 - plank;
      double grainWarp = 0.6 * Fbm2(u * 3, v * 12, 3, 3, 0x4E01u + uint32_t(plank));
      double grain = std::sin(2 * kPi * (pv * 5 + grainWarp * 2 + plank * 0.37) + 4 * Fbm2(u * 8, v * 4, 8, 2, 0x4E02u));
      double weather = Fbm2(u * 6, v * 6, 6, 4, 0x4E03u);
      Col wood = MixC(Srgb(96, 64, 38), Srgb(140, 104, 66), Clamp01(0.5 + 0.8 * weather + 0.1 * plank - 0.15));
      Col c = Scale(wood, 0.9 + 0.1 * grain);
      // Greenish silt on the weathered parts.
      c = MixC(c, Srgb(110, 112, 84), 0.3 * Smooth(0.2, 0.6, weather));
      // Dark seams between planks.
      double seam = std::min(pv, 1 - pv);
      c = Scale(c, 0.35 + 0.65 * Smooth(0.0, 0.05, seam));
      // Iron straps with rivets near both ends, and a hinge plate on the upper strap part.
      for (double sx : {0.16, 0.84}) {
        double d = std::abs(u - sx);
        if (d < 0.06) {
          double rust = Fbm2(u * 20, v * 20, 20, 3, 0x4E04u);
          Col iron = MixC(Srgb(58, 58, 62), Srgb(112, 70, 44), Clamp01(0.45 + 0.9 * rust));
          // The edges are given in falling order: 1 within 0.045 of the strap's middle, easing to
          // 0 at 0.06.
          double edge = Smooth(0.06, 0.045, d);
          iron = Scale(iron, 0.8 + 0.3 * edge);
          double ry = std::fmod(v * 8 + 0.5, 1.0) - 0.5;
          // Dividing by 64 turns ry from eighths of the tile back into tile units, the units of d,
          // so the rivets come out round.
          double rd = std::sqrt(ry * ry / 64 + d * d);
          if (rd < 0.016) iron = Scale(Srgb(150, 140, 130), 1 - rd * 20);
          c = MixC(c, iron, Smooth(0.062, 0.056, d));
        }
      }
      // Hinge knuckles along the top edge.
      if (v < 0.07 && (std::abs(u - 0.16) < 0.1 || std::abs(u - 0.84) < 0.1))
        c = MixC(c, Srgb(70, 64, 62), 0.85);
      // Worn rim.
      double rim = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
      c = Scale(c, 0.7 + 0.3 * Smooth(0, 0.03, rim));
      img.Set(x, y, c.r, c.g, c.b);
    }
  return img;
}

Image MakeWreckPlanks() {
  const int N = 256;
  Image img(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double u = double(x) / N, v = double(y) / N;
      int plank = int(v * 4);
      double pv = v * 4 - plank;
      // Boards repeat along u, so every noise here is periodic in u.
      double grain = std::sin(2 * kPi * (pv * 4 + 0.9 * Fbm2(u * 2, v * 8, 2, 3, 0x3E01u + uint32_t(plank))));
      double weather = Fbm2(u * 4, v * 4, 4, 5, 0x3E02u);
      Col red = MixC(Srgb(122, 52, 34), Srgb(168, 84, 52), Clamp01(0.5 + 0.9 * weather + 0.12 * (plank - 1.5)));
      Col c = Scale(red, 0.88 + 0.1 * grain);
      c = MixC(c, Srgb(92, 86, 72), 0.35 * Smooth(0.15, 0.55, Fbm2(u * 6 + 3, v * 6, 6, 3, 0x3E03u)));
      double seam = std::min(pv, 1 - pv);
      c = Scale(c, 0.22 + 0.78 * Smooth(0.0, 0.07, seam));
      // Butt joints and nail heads.
      double joint = std::fmod(u * 2 + plank * 0.37, 1.0);
      // Each board has two joints per tile, and the 0.37 staggers them from board to board: plank
      // 0 has them at u = 0 and 0.5, plank 1 at 0.315 and 0.815.
      c = Scale(c, 0.4 + 0.6 * Smooth(0.0, 0.012, std::min(joint, 1 - joint)));
      double nu = std::fmod(u * 8 + plank * 0.5, 1.0) - 0.5, nv = pv - 0.5;
      if (nu * nu / 64 + nv * nv / 16 * 0.02 < 0.0001 && std::abs(nv) < 0.3) c = Scale(c, 0.45);
      img.Set(x, y, c.r, c.g, c.b);
    }
  return img;
}

// The texture wraps round the body: u runs from nose to tail, v from the back round the belly to
// the back again. Markings are placed by vd, which is the same for v and 1 - v, so the flanks
// mirror each other.
Image MakeSharkSkin() {
  const int N = 512;
  Image img(N, N);
  const Col back = Srgb(70, 84, 100), flank = Srgb(112, 126, 140), belly = Srgb(222, 222, 214);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double u = (x + 0.5) / N, v = (y + 0.5) / N;
      double vd = 2 * std::min(v, 1 - v);  // 0 along the back, 1 along the belly
      double mott = Fbm2(u * 20, vd * 6, 0, 4, 0x5A41u);
      double edge = 0.6 + 0.035 * std::sin(u * 40) + 0.05 * Fbm2(u * 12, 0.5, 0, 3, 0x5A42u) - 0.08 * Smooth(0.75, 1, u);
      Col c = MixC(back, flank, Smooth(0.0, 0.55, vd + 0.06 * mott));
      c = Scale(c, 1 + 0.07 * mott);
      c = MixC(c, belly, Smooth(edge - 0.035, edge + 0.035, vd));
      // Fine skin texture.
      c = Scale(c, 1 + 0.03 * (HashUnit(x, y, 0, 0x5A43u) - 0.5));
      // Eye, gill slits and mouth near the head (the nose is at u = 0).
      double eu = (u - 0.085) * 1040, ev = (vd - 0.43) * 260;
      double ed = std::sqrt(eu * eu + ev * ev);
      // The test radius equals the outer edge of the fade, so the eye ends without a step. The
      // unequal scales in eu and ev make it an ellipse in the texture, reaching about 4 texels
      // along u and 9 along v.
      if (ed < 9) c = MixC(c, Srgb(10, 12, 16), Smooth(9, 6, ed));
      for (int g = 0; g < 5; ++g) {
        double gu = 0.2 + 0.014 * g - 0.02 * (vd - 0.45);
        double d = std::abs(u - gu) * 1040;
        if (vd > 0.33 && vd < 0.64 - 0.01 * g) c = Scale(c, 1 - 0.45 * Smooth(3, 0.5, d));
      }
      // A parabola, 0.8 plus 72 times the square of u - 0.07: closest to the back at u = 0.07, and
      // past the belly line (vd above 1) from about u = 0.123.
      double mouth = std::abs(vd - (0.8 + 2.4 * (u - 0.07) * (u - 0.07) * 30)) * 260;
      if (u > 0.025 && u < 0.13) c = Scale(c, 1 - 0.55 * Smooth(3.5, 0.5, mouth));
      // Darker fin tips and tail.
      c = Scale(c, 1 - 0.18 * Smooth(0.8, 1.0, u) * (1 - Smooth(0.4, 0.7, vd)));
      img.Set(x, y, c.r, c.g, c.b);
    }
  return img;
}

Image MakeFishSkin() {
  // Side view: nose at u = 0, tail at u = 1; v = 0 top, 1 bottom.
  const int N = 128;
  Image img(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double u = (x + 0.5) / N, v = (y + 0.5) / N;
      double yy = 0.5 - v;  // above the centre line > 0
      Col yellow = Srgb(250, 206, 40), deep = Srgb(238, 150, 24);
      Col c = MixC(yellow, deep, Smooth(0.3, 0.9, u));
      c = MixC(c, Srgb(255, 236, 150), Smooth(0.05, -0.35, yy) * 0.6);  // paler belly
      // Electric blue stripes along the body, bending with the back.
      double stripe = std::sin(2 * kPi * (yy * 9 + 0.6 * u * u));
      // Blue starts where the sine passes 0.75, which is about 23 percent of each wave, so the
      // stripes are narrower than the gaps between them.
      if (u > 0.22 && u < 0.72) c = MixC(c, Srgb(40, 110, 220), 0.85 * Smooth(0.75, 0.95, stripe));
      // Black eye band and a white band behind it.
      double band = std::abs(u - 0.16 - 0.05 * yy);
      c = MixC(c, Srgb(20, 20, 28), Smooth(0.05, 0.03, band));
      double white = std::abs(u - 0.235 - 0.04 * yy);
      c = MixC(c, Srgb(250, 250, 245), Smooth(0.03, 0.015, white));
      // Dark tail bar and a blue edge on the fins (outside the body outline).
      c = MixC(c, Srgb(24, 30, 60), Smooth(0.86, 0.9, u) * (1 - Smooth(0.95, 0.99, u)));
      // Half-height of the body outline: it peaks at 0.23 near u = 0.27 and stays at 0.03 from u =
      // 0.7 on. Without the clamp the sine would go negative there and pow would give NaN.
      double body = 0.2 * std::pow(std::sin(kPi * std::pow(std::clamp(u / 0.7, 0.0, 1.0), 0.72)), 0.85) + 0.03;
      double outside = std::abs(yy * 0.5) - body;  // > 0 on the fins
      if (outside > 0) c = MixC(c, Srgb(40, 120, 230), Smooth(0.02, 0.06, outside));
      // Eye.
      double ex = (u - 0.1) * 1, ey = (yy * 0.5 - 0.035);
      double ed = std::sqrt(ex * ex + ey * ey);
      if (ed < 0.03) c = MixC(Srgb(250, 250, 240), Srgb(5, 5, 8), Smooth(0.026, 0.016, ed));
      c = Scale(c, 1 + 0.05 * Fbm2(u * 16, v * 16, 16, 2, 0xF15Eu));
      img.Set(x, y, c.r, c.g, c.b);
    }
  return img;
}

// Each blade is a curved midline with a width. Texels near it get their colour at once, while
// their alpha waits in cover until all blades are drawn.
Image MakeSeaGrass() {
  const int N = 256;
  Image img(N, N);
  // Background: the fronds' own green with no alpha, so filtering shows no dark fringe.
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) img.Set(x, y, 0.2, 0.42, 0.16, 0.0);
  std::vector<double> cover(size_t(N) * N, 0.0);
  Rng rng(0x6A55);
  const int kBlades = 11;
  for (int k = 0; k < kBlades; ++k) {
    double bx = 128 + rng.Range(-22, 22);
    double lean = rng.Range(-1, 1) * 70 + (bx - 128) * 1.4;
    double height = rng.Range(150, 246);
    double width = rng.Range(5.5, 9.5);
    double curl = rng.Range(-0.5, 0.5);
    Col tint = MixC(Srgb(44, 110, 40), Srgb(82, 140, 44), rng.Uniform());
    const int S = 48;
    std::vector<double> px(S + 1), py(S + 1);
    for (int i = 0; i <= S; ++i) {
      double t = double(i) / S;
      px[size_t(i)] = bx + lean * t * t + curl * 40 * std::sin(t * kPi * 1.5) * t;
      py[size_t(i)] = 256 - height * (t - 0.12 * t * t * std::abs(lean) / 70);
    }
    // The margin of 12 covers the widest half-width, 9.5, plus the 1 texel of rim tested below.
    // Clamping keeps the box inside the image when a blade leans out of it.
    int x0 = std::max(0, int(*std::min_element(px.begin(), px.end()) - 12));
    int x1 = std::min(N - 1, int(*std::max_element(px.begin(), px.end()) + 12));
    int y0 = std::max(0, int(*std::min_element(py.begin(), py.end()) - 12));
    for (int y = y0; y < N; ++y)
      for (int x = x0; x <= x1; ++x) {
        double best = 1e9, bt = 0, side = 0;
        for (int i = 0; i < S; ++i) {
          double ax = px[size_t(i)], ay = py[size_t(i)], dx = px[size_t(i + 1)] - ax, dy = py[size_t(i + 1)] - ay;
          double l2 = dx * dx + dy * dy;
          double t = l2 > 0 ? std::clamp(((x + 0.5 - ax) * dx + (y + 0.5 - ay) * dy) / l2, 0.0, 1.0) : 0;
          double qx = ax + t * dx - (x + 0.5), qy = ay + t * dy - (y + 0.5);
          double d = qx * qx + qy * qy;
          if (d < best) best = d, bt = (i + t) / S, side = qx * dy - qy * dx;
        }
        double d = std::sqrt(best);
        // Half-width of the blade: 15 percent is left at the tip. The last factor narrows the root
        // to 0.7 and reaches 1.0 at bt = 0.04, so it joins the rest without a step.
        double w = width * (1 - 0.85 * std::pow(bt, 1.3)) * (bt < 0.04 ? 0.7 + 7.5 * bt : 1.0);
        if (d > w + 1) continue;
        double a = Clamp01(w + 0.5 - d);
        size_t o = size_t(y) * N + size_t(x);
        if (a <= cover[o] && cover[o] >= 1) continue;
        double across = d / std::max(w, 0.5);
        Col c = MixC(tint, Srgb(150, 190, 70), Smooth(0.45, 1.0, bt) * 0.7);
        c = Scale(c, 0.75 + 0.25 * bt + (side > 0 ? 0.12 : -0.06) * across);
        c = MixC(c, Scale(c, 1.25), Smooth(0.25, 0.0, across) * 0.5);  // midrib
        c = Scale(c, 0.92 + 0.1 * Noise2(x * 0.15, y * 0.04, 0, 0, 0x6A56u + uint32_t(k)));
        double keep = std::max(cover[o], a);
        // Later blades lie in front.
        if (a > 0.01) {
          uint8_t* p = img.At(x, y);
          // The first blade on a texel writes its full colour, even at a thin edge, so the
          // background green does not tint it; later ones blend by their coverage.
          double ca = cover[o] > 0 ? a : 1.0;
          p[0] = uint8_t(std::lround(Mix(p[0] / 255.0, Clamp01(c.r), ca) * 255));
          p[1] = uint8_t(std::lround(Mix(p[1] / 255.0, Clamp01(c.g), ca) * 255));
          p[2] = uint8_t(std::lround(Mix(p[2] / 255.0, Clamp01(c.b), ca) * 255));
          cover[o] = keep;
        }
      }
  }
  for (size_t o = 0; o < cover.size(); ++o) {
    // Cut-out: alpha is either gone or full, with a one-texel soft rim.
    double a = cover[o];
    // Coverage up to 0.25 becomes 0 and from 0.875 becomes 255; 0.5 gives 102.
    img.rgba[o * 4 + 3] = uint8_t(std::lround(Clamp01((a - 0.25) * 1.6) * 255));
  }
  return img;
}

// The colour depends only on the unit direction through the texel, so neighbouring faces agree
// along their shared edges.
Image MakeSkyFace(int face) {
  const int N = 256;
  Image img(N, N);
  const Vec3 sun = Normalize(Vec3{0.45f, 0.75f, 0.5f});
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double s = 2 * (x + 0.5) / N - 1, t = 2 * (y + 0.5) / N - 1;
      Vec3 d;
      switch (face) {  // cube face directions, +X -X +Y -Y +Z -Z
        case 0: d = {1, float(-t), float(-s)}; break;
        case 1: d = {-1, float(-t), float(s)}; break;
        case 2: d = {float(s), 1, float(t)}; break;
        case 3: d = {float(s), -1, float(-t)}; break;
        case 4: d = {float(s), float(-t), 1}; break;
        default: d = {float(-s), float(-t), -1}; break;
      }
      d = Normalize(d);
      // Seen mostly from below: both halves are sky, mirrored about the horizon.
      double e = std::abs(d.y);
      Col horizon = Srgb(196, 222, 240), zenith = Srgb(84, 150, 226);
      Col c = MixC(horizon, zenith, std::pow(e, 0.55));
      // Clouds: 3D noise on the direction, flattened towards the horizon.
      Vec3 q{d.x, float(e), d.z};
      double n = Fbm3(q.x * 2.2 + 10, q.y * 3.5, q.z * 2.2 - 4, 6, 0xC10Du, 0.52);
      double cover = Smooth(0.02, 0.32, n + 0.08 * (1 - e));
      // The same noise sampled a little to one side: its difference from n acts as a slope and
      // shades the clouds. A difference of about 0.11 already gives the full grey.
      double shade = Fbm3(q.x * 2.2 + 10.05, q.y * 3.5 - 0.06, q.z * 2.2 - 4, 4, 0xC10Du, 0.52);
      Col cloud = MixC(Srgb(252, 252, 252), Srgb(196, 204, 218), Clamp01((shade - n) * 6 + 0.35));
      c = MixC(c, cloud, cover * 0.95);
      // Sun glow.
      Vec3 dm{d.x, float(e), d.z};
      // The clamp must come before the even powers, or the side facing away from the sun would
      // glow too.
      double sd = Clamp01(Dot(dm, sun));
      c = MixC(c, Srgb(255, 250, 232), 0.55 * std::pow(sd, 24) + 0.25 * std::pow(sd, 4));
      img.Set(x, y, c.r, c.g, c.b);
    }
  return img;
}

}  // namespace assetgen
