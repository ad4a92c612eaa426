// StatusOverlay: one or two short lines of text (the frame and device status)
// in the top-left corner of a unit's back buffer, drawn through the Device
// seam alone so that both back-ends show the same thing. The font is a small
// bitmap font of our own, uploaded once per device as an A8R8G8B8 texture;
// the text is pre-transformed textured quads blended over the scene, and
// every render and stage state the draw changes is put back afterwards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/hresult.h"
#include "gfx/device.h"
#include "gfx/ref.h"

namespace app {

// Glyphs of 5 x 9 pixels (7 above the baseline, 2 below) in cells of 6 x 10.
constexpr int kGlyphWidth = 5, kGlyphHeight = 9, kCellWidth = 6, kCellHeight = 10;
constexpr char kFirstGlyph = 32, kLastGlyph = 126;
// The atlas: 16 cells a row; cell 95 (after '~') is solid, for the backing box.
constexpr uint32_t kAtlasWidth = 128, kAtlasHeight = 64;
constexpr int kAtlasColumns = 16, kSolidCell = 95;
// Longest row drawn; a longer line is broken over rows at its spaces (also
// to half the back buffer's width), a longer word cut.
constexpr int kMaxStatusColumns = 64;
constexpr int kMaxStatusLines = 2;
constexpr int kMaxStatusRows = 8;

// The rows of a glyph as '#' and '.' strings, kGlyphHeight of them, each
// kGlyphWidth wide; an empty vector for a character outside 32 ... 126.
std::vector<std::string> GlyphRows(char c);

// The atlas as A8R8G8B8 pixels, top row first: white everywhere, opaque
// where a glyph has a pixel (and in the solid cell), transparent elsewhere.
std::vector<uint32_t> BuildFontAtlas();

// One quad of the text in back-buffer pixels and atlas texels.
struct OverlayQuad {
  int x = 0, y = 0, width = 0, height = 0;
  int u = 0, v = 0, texelWidth = 0, texelHeight = 0;
  gfx::D3DCOLOR colour = 0;
};

// Where the lines go on a back buffer of this size: the backing box first,
// then one quad per visible character. Nothing for no text or a back buffer
// too narrow for one character.
std::vector<OverlayQuad> LayOutStatus(const std::vector<std::string>& lines, uint32_t width,
                                      uint32_t height);

class StatusOverlay {
 public:
  StatusOverlay() = default;
  StatusOverlay(const StatusOverlay&) = delete;
  StatusOverlay& operator=(const StatusOverlay&) = delete;

  // The font texture and the quads' buffer on this device; nothing to do if
  // they already exist on it. A failure leaves nothing created (no text).
  HRESULT Create(gfx::Device* device);
  // Before the device is reset or destroyed.
  void ReleaseDeviceObjects();
  bool Ready() const { return font_ && quads_; }

  // Between BeginScene and EndScene, over the finished scene. Lines that are
  // empty are left out; at most kMaxStatusLines are drawn.
  HRESULT Draw(gfx::Device* device, uint32_t width, uint32_t height, const char* const* lines,
               int lineCount);

 private:
  HRESULT FillQuads(const std::vector<OverlayQuad>& quads);

  gfx::Device* device_ = nullptr;  // identity only: the objects below belong to it
  gfx::Ref<gfx::Texture> font_;
  gfx::Ref<gfx::VertexBuffer> quads_;
  // What the buffer holds, refilled only when the text or size changes.
  std::vector<std::string> shownLines_;
  uint32_t shownWidth_ = 0, shownHeight_ = 0;
  uint32_t quadCount_ = 0;
  bool filled_ = false;
};

}  // namespace app
