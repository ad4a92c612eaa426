/*
 * Turns a few status strings into textured quads and draws them over a finished scene.
 * BuildFontAtlas paints the glyph table into one pixel array, which Create uploads as the font
 * texture beside an empty vertex buffer. On each Draw the text and back-buffer size are compared
 * with those last laid out; only a difference sends them through LayOutStatus, which works in
 * whole pixels and texels, and FillQuads, which writes the vertices. Create has to succeed on a
 * device before Draw shows anything there, and ReleaseDeviceObjects makes the next Create start
 * afresh.
 */
#include "app/status_overlay.h"

#include <algorithm>
#include <cstring>

namespace app {
namespace {

// Rows top to bottom, '|' between them; missing rows at the end are blank.
// Drawn for this overlay: capitals and digits fill the 7 rows above the
// baseline, the descenders of g j p q y (and , ;) the 2 below.
constexpr const char* kGlyphTable[kLastGlyph - kFirstGlyph + 1] = {
    "",  // space
    "..#..|..#..|..#..|..#..|..#..|.....|..#..",  // !
    ".#.#.|.#.#.|.#.#.",  // "
    ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.",  // #
    "..#..|.####|#.#..|.###.|..#.#|####.|..#..",  // $
    "##...|##..#|...#.|..#..|.#...|#..##|...##",  // %
    ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#",  // &
    "..#..|..#..|..#..",  // '
    "...#.|..#..|.#...|.#...|.#...|..#..|...#.",  // (
    ".#...|..#..|...#.|...#.|...#.|..#..|.#...",  // )
    ".....|..#..|#.#.#|.###.|#.#.#|..#..",  // *
    ".....|..#..|..#..|#####|..#..|..#..",  // +
    ".....|.....|.....|.....|.....|.##..|.##..|..#..|.#...",  // ,
    ".....|.....|.....|#####",  // -
    ".....|.....|.....|.....|.....|.##..|.##..",  // .
    ".....|....#|...#.|..#..|.#...|#....",  // /
    ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.",  // 0
    "..#..|.##..|..#..|..#..|..#..|..#..|.###.",  // 1
    ".###.|#...#|....#|...#.|..#..|.#...|#####",  // 2
    "#####|...#.|..#..|...#.|....#|#...#|.###.",  // 3
    "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.",  // 4
    "#####|#....|####.|....#|....#|#...#|.###.",  // 5
    "..##.|.#...|#....|####.|#...#|#...#|.###.",  // 6
    "#####|....#|...#.|..#..|.#...|.#...|.#...",  // 7
    ".###.|#...#|#...#|.###.|#...#|#...#|.###.",  // 8
    ".###.|#...#|#...#|.####|....#|...#.|.##..",  // 9
    ".....|.##..|.##..|.....|.##..|.##..",  // :
    ".....|.##..|.##..|.....|.##..|.##..|..#..|.#...",  // ;
    "...#.|..#..|.#...|#....|.#...|..#..|...#.",  // <
    ".....|.....|#####|.....|#####",  // =
    ".#...|..#..|...#.|....#|...#.|..#..|.#...",  // >
    ".###.|#...#|....#|...#.|..#..|.....|..#..",  // ?
    ".###.|#...#|....#|.##.#|#.#.#|#.#.#|.###.",  // @
    ".###.|#...#|#...#|#####|#...#|#...#|#...#",  // A
    "####.|#...#|#...#|####.|#...#|#...#|####.",  // B
    ".###.|#...#|#....|#....|#....|#...#|.###.",  // C
    "###..|#..#.|#...#|#...#|#...#|#..#.|###..",  // D
    "#####|#....|#....|####.|#....|#....|#####",  // E
    "#####|#....|#....|####.|#....|#....|#....",  // F
    ".###.|#...#|#....|#.###|#...#|#...#|.####",  // G
    "#...#|#...#|#...#|#####|#...#|#...#|#...#",  // H
    ".###.|..#..|..#..|..#..|..#..|..#..|.###.",  // I
    "..###|...#.|...#.|...#.|...#.|#..#.|.##..",  // J
    "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#",  // K
    "#....|#....|#....|#....|#....|#....|#####",  // L
    "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#",  // M
    "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#",  // N
    ".###.|#...#|#...#|#...#|#...#|#...#|.###.",  // O
    "####.|#...#|#...#|####.|#....|#....|#....",  // P
    ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#",  // Q
    "####.|#...#|#...#|####.|#.#..|#..#.|#...#",  // R
    ".####|#....|#....|.###.|....#|....#|####.",  // S
    "#####|..#..|..#..|..#..|..#..|..#..|..#..",  // T
    "#...#|#...#|#...#|#...#|#...#|#...#|.###.",  // U
    "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..",  // V
    "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.",  // W
    "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#",  // X
    "#...#|#...#|#...#|.#.#.|..#..|..#..|..#..",  // Y
    "#####|....#|...#.|..#..|.#...|#....|#####",  // Z
    ".###.|.#...|.#...|.#...|.#...|.#...|.###.",  // [
    ".....|#....|.#...|..#..|...#.|....#",  // backslash
    ".###.|...#.|...#.|...#.|...#.|...#.|.###.",  // ]
    "..#..|.#.#.|#...#",  // ^
    ".....|.....|.....|.....|.....|.....|.....|#####",  // _
    ".#...|..#..|...#.",  // `
    ".....|.....|.###.|....#|.####|#...#|.####",  // a
    "#....|#....|#.##.|##..#|#...#|#...#|####.",  // b
    ".....|.....|.###.|#....|#....|#...#|.###.",  // c
    "....#|....#|.##.#|#..##|#...#|#...#|.####",  // d
    ".....|.....|.###.|#...#|#####|#....|.###.",  // e
    "..##.|.#..#|.#...|###..|.#...|.#...|.#...",  // f
    ".....|.....|.####|#...#|#...#|#...#|.####|....#|.###.",  // g
    "#....|#....|#.##.|##..#|#...#|#...#|#...#",  // h
    "..#..|.....|.##..|..#..|..#..|..#..|.###.",  // i
    "...#.|.....|..##.|...#.|...#.|...#.|...#.|#..#.|.##..",  // j
    "#....|#....|#..#.|#.#..|##...|#.#..|#..#.",  // k
    ".##..|..#..|..#..|..#..|..#..|..#..|.###.",  // l
    ".....|.....|##.#.|#.#.#|#.#.#|#.#.#|#.#.#",  // m
    ".....|.....|#.##.|##..#|#...#|#...#|#...#",  // n
    ".....|.....|.###.|#...#|#...#|#...#|.###.",  // o
    ".....|.....|####.|#...#|#...#|#...#|####.|#....|#....",  // p
    ".....|.....|.####|#...#|#...#|#...#|.####|....#|....#",  // q
    ".....|.....|#.##.|##..#|#....|#....|#....",  // r
    ".....|.....|.####|#....|.###.|....#|####.",  // s
    ".#...|.#...|###..|.#...|.#...|.#..#|..##.",  // t
    ".....|.....|#...#|#...#|#...#|#..##|.##.#",  // u
    ".....|.....|#...#|#...#|#...#|.#.#.|..#..",  // v
    ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.",  // w
    ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#",  // x
    ".....|.....|#...#|#...#|#...#|#...#|.####|....#|.###.",  // y
    ".....|.....|#####|...#.|..#..|.#...|#####",  // z
    "...##|..#..|..#..|.#...|..#..|..#..|...##",  // {
    "..#..|..#..|..#..|..#..|..#..|..#..|..#..|..#..",  // |
    "##...|..#..|..#..|...#.|..#..|..#..|##...",  // }
    ".....|.....|.#...|#.#.#|...#.",  // ~
};

// Pre-transformed, coloured, one set of texture coordinates.
struct OverlayVertex {
  // The order of the members is the one the vertex format prescribes: position with rhw, then
  // diffuse colour, then texture coordinates. Moving a member needs another format, not just
  // another struct.
  float x, y, z, rhw;
  gfx::D3DCOLOR colour;
  float u, v;
};
// Four floats, one 32-bit colour and two floats make 16 + 4 + 8 = 28 bytes. Padding would put the
// stride given to SetStreamSource out of step with the format.
static_assert(sizeof(OverlayVertex) == 28);
constexpr uint32_t kOverlayFvf = gfx::Fvf::XYZRHW | gfx::Fvf::DIFFUSE | gfx::Fvf::TEX1;
// One backing box and a quad for each character of two full 64-column lines: 1 + 2 * 64 = 129.
// Create sizes the vertex buffer by this and FillQuads stops at it.
constexpr uint32_t kMaxQuads = 1 + kMaxStatusLines * kMaxStatusColumns;

constexpr gfx::D3DCOLOR kTextColour = 0xFFFFFFFF;
// The alpha byte 0x99 is 153, and 153 / 255 = 0.6.
constexpr gfx::D3DCOLOR kBoxColour = 0x99000000;  // black at 60 %

using gfx::RenderState;
using gfx::TextureStageState;

// What the draw needs; everything else is left as the scene set it.
struct RenderSetting {
  RenderState state;
  uint32_t value;
};
// Source alpha blending lets the scene show through the box and around the letters. Depth test and
// fog are off because the quads lie at z 0 over everything and must keep their own colour. Draw
// saves and restores exactly the states listed here, so a state set elsewhere in Draw would leak
// into the scene.
constexpr RenderSetting kRenderSettings[] = {
    {RenderState::ALPHABLENDENABLE, 1},
    {RenderState::SRCBLEND, gfx::BLEND::SRCALPHA},
    {RenderState::DESTBLEND, gfx::BLEND::INVSRCALPHA},
    {RenderState::ZENABLE, 0},
    {RenderState::FOGENABLE, 0},
    {RenderState::CULLMODE, gfx::CULL::NONE},
    {RenderState::ALPHATESTENABLE, 0},
};
struct StageSetting {
  uint32_t stage;
  TextureStageState state;
  uint32_t value;
};
// Stage 0 multiplies texture and vertex colour. An opaque white texel therefore gives the quad's
// colour unchanged, and a transparent one gives alpha 0, which leaves the scene as it is.
// Disabling stage 1 ends the chain there, whatever the scene had set up for further textures.
constexpr StageSetting kStageSettings[] = {
    {0, TextureStageState::COLOROP, gfx::TOP::MODULATE},
    {0, TextureStageState::COLORARG1, gfx::TA::TEXTURE},
    {0, TextureStageState::COLORARG2, gfx::TA::DIFFUSE},
    {0, TextureStageState::ALPHAOP, gfx::TOP::MODULATE},
    {0, TextureStageState::ALPHAARG1, gfx::TA::TEXTURE},
    {0, TextureStageState::ALPHAARG2, gfx::TA::DIFFUSE},
    {0, TextureStageState::TEXCOORDINDEX, 0},
    {0, TextureStageState::TEXTURETRANSFORMFLAGS, gfx::TTFF::DISABLE},
    // Whole texels on whole pixels, also when the text is scaled up.
    {0, TextureStageState::MINFILTER, gfx::TEXF::POINT},
    {0, TextureStageState::MAGFILTER, gfx::TEXF::POINT},
    {0, TextureStageState::MIPFILTER, gfx::TEXF::NONE},
    {0, TextureStageState::ADDRESSU, gfx::TADDRESS::CLAMP},
    {0, TextureStageState::ADDRESSV, gfx::TADDRESS::CLAMP},
    {1, TextureStageState::COLOROP, gfx::TOP::DISABLE},
    {1, TextureStageState::ALPHAOP, gfx::TOP::DISABLE},
};
constexpr size_t kRenderCount = std::size(kRenderSettings);
constexpr size_t kStageCount = std::size(kStageSettings);

// Atlas cell of a character, with '?' standing in for what the font lacks. Where char is signed,
// bytes above 127 are negative and fail the first test; where it is unsigned they fail the second.
// 'A' is 65 and gives cell 33.
int CellOf(char c) {
  if (c < kFirstGlyph || c > kLastGlyph) c = '?';
  return c - kFirstGlyph;
}

// Pixels per font pixel: 1 up to 1439 rows, then one more per 720.
int ScaleFor(uint32_t height) { return std::max(1, int(height / 720)); }

}  // namespace

// Splits the table entry at its '|' marks and then pads with blank rows up to kGlyphHeight. The
// space has an empty entry, so it skips the loop and consists of padding alone.
std::vector<std::string> GlyphRows(char c) {
  if (c < kFirstGlyph || c > kLastGlyph) return {};
  std::vector<std::string> rows;
  const char* p = kGlyphTable[c - kFirstGlyph];
  while (*p) {
    const char* end = std::strchr(p, '|');
    if (!end) end = p + std::strlen(p);
    rows.emplace_back(p, end);
    // Steps over the separator, but stays on the terminating zero after the last row so that the
    // loop ends there.
    p = *end ? end + 1 : end;
  }
  while (rows.size() < size_t(kGlyphHeight)) rows.emplace_back(size_t(kGlyphWidth), '.');
  return rows;
}

std::vector<uint32_t> BuildFontAtlas() {
  // The background is white with alpha 0, so glyph pixels differ from it in alpha alone and the
  // colour comes from the vertices.
  std::vector<uint32_t> pixels(size_t(kAtlasWidth) * kAtlasHeight, 0x00FFFFFFu);
  auto cellOrigin = [](int cell, int* x, int* y) {
    *x = (cell % kAtlasColumns) * kCellWidth;
    *y = (cell / kAtlasColumns) * kCellHeight;
  };
  // Cells follow the character codes, 16 to a row. 'A' in cell 33 lands in column 1, row 2, so its
  // top left texel is (6, 20). CellOf and LayOutStatus count the same way and have to change
  // together with this.
  for (char c = kFirstGlyph;; ++c) {
    int x0, y0;
    cellOrigin(c - kFirstGlyph, &x0, &y0);
    const std::vector<std::string> rows = GlyphRows(c);
    for (int r = 0; r < kGlyphHeight && r < int(rows.size()); ++r)
      for (int col = 0; col < kGlyphWidth && col < int(rows[r].size()); ++col)
        if (rows[r][col] == '#') pixels[size_t(y0 + r) * kAtlasWidth + size_t(x0 + col)] = ~0u;
    if (c == kLastGlyph) break;
  }
  // The solid cell is filled to its full 6 x 10 texels, spacing included. Cell 95 is column 15,
  // row 5, so it starts at (90, 50) and ends within the 128 x 64 atlas.
  int x0, y0;
  cellOrigin(kSolidCell, &x0, &y0);
  for (int r = 0; r < kCellHeight; ++r)
    for (int col = 0; col < kCellWidth; ++col)
      pixels[size_t(y0 + r) * kAtlasWidth + size_t(x0 + col)] = ~0u;
  return pixels;
}

// Breaks the lines into rows first, then measures the longest row for the box, then places the
// characters. The box has to be the first quad because quads are blended in order and the text
// must come out on top of it.
std::vector<OverlayQuad> LayOutStatus(const std::vector<std::string>& lines, uint32_t width,
                                      uint32_t height) {
  const int scale = ScaleFor(height);
  const int pad = 3 * scale;
  // A cell is one font pixel wider and higher than its glyph, which gives the gaps between letters
  // and rows without further spacing.
  const int advance = kCellWidth * scale, lineHeight = kCellHeight * scale;
  // The text keeps to the left half of the picture.
  const int fit = (int(width) / 2 - 2 * pad + scale) / advance;
  // The added scale in the fit allows for the last cell's spacing column, which the box leaves
  // out. At 640 x 480 the scale is 1 and the fit is (320 - 6 + 1) / 6 = 52 columns; at 1920 x 1080
  // it is 159, cut to 64. Widths below 22 pixels give no column and so no quads.
  const int columns = std::min(kMaxStatusColumns, fit);
  if (columns < 1) return {};
  // A line too long for the left half goes on over the next rows, broken at
  // its spaces (a small preview shows the whole status so); a single word
  // longer than a row is cut. Rows stop at the top half of the picture.
  const int maxRows =
      std::min(kMaxStatusRows, std::max(1, (int(height) / 2 - 2 * pad + scale) / lineHeight));
  std::vector<std::string> shown;
  int taken = 0;
  for (const std::string& line : lines) {
    // Empty lines do not use up one of the kMaxStatusLines places, so a later line can still be
    // shown.
    if (line.empty() || taken >= kMaxStatusLines) continue;
    ++taken;
    std::string row;
    for (size_t at = 0; at < line.size();) {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      std::string word = line.substr(at, std::min(end - at, size_t(columns)));
      // Continues after the whole word even when only its first part was kept, so the rest of a
      // cut word is dropped and not carried to the next row.
      at = end + 1;
      // The 1 is the space that would join the word to the row. With 11 columns, "frame rate 60.0
      // fps" breaks after "frame rate", since 10 + 1 + 4 is more than 11, and "60.0 fps" makes the
      // second row.
      if (!row.empty() && row.size() + 1 + word.size() > size_t(columns)) {
        shown.push_back(row);
        row.clear();
      }
      row += (row.empty() ? "" : " ") + word;
    }
    if (!row.empty()) shown.push_back(row);
  }
  // Rows at the end are dropped first, so the beginning of the first line stays visible in a very
  // low picture.
  if (int(shown.size()) > maxRows) shown.resize(size_t(maxRows));
  if (shown.empty()) return {};

  size_t longest = 0;
  for (const std::string& s : shown) longest = std::max(longest, s.size());
  std::vector<OverlayQuad> quads;
  // The box samples a single texel one in from the solid cell's corner, so stretching it over any
  // size still gives one even colour. Ten characters in one row at scale 1 make a box of 6 + 60 -
  // 1 = 65 by 6 + 10 - 1 = 15 pixels.
  const int solidU = (kSolidCell % kAtlasColumns) * kCellWidth;
  const int solidV = (kSolidCell / kAtlasColumns) * kCellHeight;
  // The box ends one font pixel early: the last cell's spacing column and row.
  quads.push_back({0, 0, 2 * pad + int(longest) * advance - scale,
                   2 * pad + int(shown.size()) * lineHeight - scale, solidU + 1, solidV + 1, 1, 1,
                   kBoxColour});
  for (size_t l = 0; l < shown.size(); ++l) {
    for (size_t i = 0; i < shown[l].size(); ++i) {
      const char c = shown[l][i];
      // A space keeps its column through the index i but costs no quad.
      if (c == ' ') continue;
      const int cell = CellOf(c);
      quads.push_back({pad + int(i) * advance, pad + int(l) * lineHeight, kGlyphWidth * scale,
                       kGlyphHeight * scale, (cell % kAtlasColumns) * kCellWidth,
                       (cell / kAtlasColumns) * kCellHeight, kGlyphWidth, kGlyphHeight,
                       kTextColour});
    }
  }
  return quads;
}

HRESULT StatusOverlay::Create(gfx::Device* device) {
  if (!device) return E_FAIL;
  if (device == device_ && Ready()) return S_OK;
  // Objects left from another device, or half of a pair, go before new ones are made.
  ReleaseDeviceObjects();
  HRESULT hr = device->CreateTexture(kAtlasWidth, kAtlasHeight, 1, 0, gfx::Format::A8R8G8B8,
                                     gfx::Pool::MANAGED, font_.Put());
  if (SUCCEEDED(hr) && font_) {
    gfx::LockedRect locked{};
    hr = font_->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr) && locked.pBits) {
      // Copied row by row because the texture's pitch may be larger than the 512 bytes of an atlas
      // row.
      const std::vector<uint32_t> atlas = BuildFontAtlas();
      auto* bytes = static_cast<uint8_t*>(locked.pBits);
      for (uint32_t y = 0; y < kAtlasHeight; ++y)
        std::memcpy(bytes + size_t(y) * size_t(locked.Pitch), &atlas[size_t(y) * kAtlasWidth],
                    kAtlasWidth * 4);
      font_->UnlockRect(0);
    } else if (SUCCEEDED(hr)) {
      // The lock succeeded without giving memory, so it is still undone before this counts as a
      // failure.
      font_->UnlockRect(0);
      hr = E_FAIL;
    }
  }
  if (SUCCEEDED(hr))
    hr = device->CreateVertexBuffer(kMaxQuads * 6 * sizeof(OverlayVertex),
                                    gfx::Usage::WRITEONLY | gfx::Usage::DYNAMIC, kOverlayFvf,
                                    gfx::Pool::DEFAULT, quads_.Put());
  // Both objects or none: a font without a buffer is released too, which keeps Ready and device_
  // in agreement.
  if (FAILED(hr) || !font_ || !quads_) {
    ReleaseDeviceObjects();
    return FAILED(hr) ? hr : E_FAIL;
  }
  device_ = device;
  return S_OK;
}

// Must run before a device reset, because the vertex buffer lies in the default pool and a reset
// fails while such resources exist. Clearing filled_ matters as much as the release: a new buffer
// is empty, and the same text at the same size would otherwise count as already written.
void StatusOverlay::ReleaseDeviceObjects() {
  font_.Reset();
  quads_.Reset();
  device_ = nullptr;
  shownLines_.clear();
  filled_ = false;
  quadCount_ = 0;
}

HRESULT StatusOverlay::FillQuads(const std::vector<OverlayQuad>& quads) {
  const size_t count = std::min<size_t>(quads.size(), kMaxQuads);
  // Zero until the vertices are written, so a failed lock leaves nothing to draw instead of a
  // count for old contents.
  quadCount_ = 0;
  if (count == 0) return S_OK;
  uint8_t* data = nullptr;
  // DISCARD gives up the old contents, so the driver need not wait for a frame still reading them.
  // Every quad to be drawn is therefore written anew.
  HRESULT hr = quads_->Lock(0, uint32_t(count * 6 * sizeof(OverlayVertex)), &data,
                            gfx::LockFlags::DISCARD);
  if (FAILED(hr) || !data) {
    if (SUCCEEDED(hr)) quads_->Unlock();
    return FAILED(hr) ? hr : E_FAIL;
  }
  auto* v = reinterpret_cast<OverlayVertex*>(data);
  for (size_t i = 0; i < count; ++i) {
    const OverlayQuad& q = quads[i];
    // Pixel centres lie on whole coordinates: the quad's edges half a pixel before.
    const float x0 = float(q.x) - 0.5f, y0 = float(q.y) - 0.5f;
    const float x1 = x0 + float(q.width), y1 = y0 + float(q.height);
    const float u0 = float(q.u) / kAtlasWidth, v0 = float(q.v) / kAtlasHeight;
    const float u1 = float(q.u + q.texelWidth) / kAtlasWidth;
    const float v1 = float(q.v + q.texelHeight) / kAtlasHeight;
    const OverlayVertex corners[4] = {{x0, y0, 0, 1, q.colour, u0, v0},
                                      {x1, y0, 0, 1, q.colour, u1, v0},
                                      {x0, y1, 0, 1, q.colour, u0, v1},
                                      {x1, y1, 0, 1, q.colour, u1, v1}};
    // Corners are top left, top right, bottom left, bottom right. The six vertices form the
    // triangles 0 1 2 and 2 1 3, which share the diagonal and turn the same way.
    for (int k : {0, 1, 2, 2, 1, 3}) *v++ = corners[k];
  }
  quads_->Unlock();
  quadCount_ = uint32_t(count);
  return S_OK;
}

HRESULT StatusOverlay::Draw(gfx::Device* device, uint32_t width, uint32_t height,
                            const char* const* lines, int lineCount) {
  // An overlay without its objects, or with those of another device, is no error: the frame simply
  // goes without text.
  if (!device || device != device_ || !Ready()) return S_OK;
  // Copies the strings so that the comparison below goes by content, even if the caller reuses the
  // same buffers for new text.
  std::vector<std::string> text;
  for (int i = 0; i < lineCount && lines; ++i)
    if (lines[i]) text.emplace_back(lines[i]);
  if (!filled_ || text != shownLines_ || width != shownWidth_ || height != shownHeight_) {
    HRESULT hr = FillQuads(LayOutStatus(text, width, height));
    // After a failed fill this stays false and the next Draw tries again, although the text and
    // size are already noted as shown.
    filled_ = SUCCEEDED(hr);
    shownLines_ = text;
    shownWidth_ = width;
    shownHeight_ = height;
    if (FAILED(hr)) return hr;
  }
  if (quadCount_ == 0) return S_OK;

  // Every value first: a device that cannot tell one gets no text rather
  // than a state it cannot put back.
  uint32_t renderWas[kRenderCount], stageWas[kStageCount];
  for (size_t i = 0; i < kRenderCount; ++i)
    if (FAILED(device->GetRenderState(kRenderSettings[i].state, &renderWas[i])))
      return D3DERR_INVALIDCALL;
  for (size_t i = 0; i < kStageCount; ++i)
    if (FAILED(device->GetTextureStageState(kStageSettings[i].stage, kStageSettings[i].state,
                                            &stageWas[i])))
      return D3DERR_INVALIDCALL;
  // Only values that differ are set, and the same comparison at the end picks those to put back.
  for (size_t i = 0; i < kRenderCount; ++i)
    if (renderWas[i] != kRenderSettings[i].value)
      device->SetRenderState(kRenderSettings[i].state, kRenderSettings[i].value);
  for (size_t i = 0; i < kStageCount; ++i)
    if (stageWas[i] != kStageSettings[i].value)
      device->SetTextureStageState(kStageSettings[i].stage, kStageSettings[i].state,
                                   kStageSettings[i].value);

  device->SetTexture(0, font_.Get());
  // A vertex format code in place of a shader handle selects fixed-function processing, which
  // passes the pre-transformed positions through.
  device->SetVertexShader(kOverlayFvf);
  device->SetStreamSource(0, quads_.Get(), sizeof(OverlayVertex));
  // Two triangles to a quad. The result is kept until the states are restored, so a failed draw
  // puts them back as well.
  const HRESULT drawn = device->DrawPrimitive(gfx::PrimitiveType::TRIANGLELIST, 0, quadCount_ * 2);
  // The device lets go of our objects; every pass binds its own before drawing.
  device->SetStreamSource(0, nullptr, 0);
  device->SetTexture(0, nullptr);

  for (size_t i = kStageCount; i-- > 0;)
    if (stageWas[i] != kStageSettings[i].value)
      device->SetTextureStageState(kStageSettings[i].stage, kStageSettings[i].state, stageWas[i]);
  for (size_t i = kRenderCount; i-- > 0;)
    if (renderWas[i] != kRenderSettings[i].value)
      device->SetRenderState(kRenderSettings[i].state, renderWas[i]);
  return drawn;
}

}  // namespace app
