// The status overlay: its font, where the text goes, what it asks of the
// device (one texture per device, every changed state put back, nothing left
// behind after a loss) and how the application draws it on every unit.
#include "app/status_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "app/vivev_screensaver.h"
#include "tests/fakes/fake_os.h"
#include "tests/fakes/fake_registry.h"
#include "tests/fakes/recording_device.h"
#include "tests/fakes/saver_rig.h"
#include "tests/fakes/scripted_graphics.h"

namespace {

using gfx::RenderState;
using gfx::TextureStageState;
// Checks the status text from its font to the finished frame. The first tests compare glyph rows,
// atlas texels and the quads from LayOutStatus, with no device involved. The next hand a
// StatusOverlay to a recording device, where Create has to precede Draw, and then read the
// recorded calls, live objects and state values. The last group uses Rig, whose constructor
// starts, runs and ends the whole screensaver, so those tests inspect what the fake devices
// recorded. They tell the overlay's draws from the scene's by this vertex format of screen
// position, colour and one texture coordinate set.
constexpr uint32_t kOverlayFvf = gfx::Fvf::XYZRHW | gfx::Fvf::DIFFUSE | gfx::Fvf::TEX1;

TEST(StatusFont, EveryPrintableCharacterHasItsOwnWellFormedGlyph) {
  std::set<std::vector<std::string>> seen;
  for (int c = app::kFirstGlyph; c <= app::kLastGlyph; ++c) {
    const auto rows = app::GlyphRows(char(c));
    ASSERT_EQ(rows.size(), size_t(app::kGlyphHeight)) << char(c);
    int lit = 0;
    for (const auto& r : rows) {
      ASSERT_EQ(r.size(), size_t(app::kGlyphWidth)) << char(c);
      for (char p : r) {
        ASSERT_TRUE(p == '#' || p == '.') << char(c);
        lit += p == '#';
      }
    }
    // The space is the one glyph allowed to be blank, and it must be blank: any other empty glyph
    // would show as a gap in the text.
    EXPECT_EQ(lit == 0, c == ' ') << char(c);
    EXPECT_TRUE(seen.insert(rows).second) << "'" << char(c) << "' looks like another glyph";
  }
  EXPECT_TRUE(app::GlyphRows(char(31)).empty());
  EXPECT_TRUE(app::GlyphRows(char(127)).empty());
  // Descenders reach below the baseline, capitals do not.
  for (char c : {'g', 'j', 'p', 'q', 'y'}) EXPECT_NE(app::GlyphRows(c)[8], ".....") << c;
  // Rows 7 and 8 lie below the baseline. Joined, they are two rows of five pixels, hence the ten
  // dots.
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(app::GlyphRows(c)[7] + app::GlyphRows(c)[8], "..........") << c;
}

TEST(StatusFont, TheAtlasHoldsEachGlyphInItsCellAndASolidCell) {
  const auto atlas = app::BuildFontAtlas();
  ASSERT_EQ(atlas.size(), size_t(app::kAtlasWidth) * app::kAtlasHeight);
  auto texel = [&](int x, int y) { return atlas[size_t(y) * app::kAtlasWidth + size_t(x)]; };
  size_t opaque = 0;
  for (uint32_t p : atlas) {
    EXPECT_TRUE(p == 0xFFFFFFFFu || p == 0x00FFFFFFu);  // white: no dark fringe when blended
    opaque += p == 0xFFFFFFFFu;
  }
  // The count starts with one full cell for the solid cell, which the glyph loop below does not
  // visit. An extra lit texel anywhere outside the glyph cells then makes the totals differ.
  size_t expected = app::kCellWidth * app::kCellHeight;
  for (int c = app::kFirstGlyph; c <= app::kLastGlyph; ++c) {
    const int cell = c - app::kFirstGlyph;
    // Glyphs fill the atlas row by row in character order: cell 0 is kFirstGlyph, and cell
    // kAtlasColumns starts the second row at x0 = 0.
    const int x0 = (cell % app::kAtlasColumns) * app::kCellWidth;
    const int y0 = (cell / app::kAtlasColumns) * app::kCellHeight;
    const auto rows = app::GlyphRows(char(c));
    for (int y = 0; y < app::kCellHeight; ++y)
      for (int x = 0; x < app::kCellWidth; ++x) {
        // A cell is compared over its whole area, so the margin beyond the glyph has to be
        // transparent too. The two bounds come first because rows has no entries for that margin.
        const bool on = y < app::kGlyphHeight && x < app::kGlyphWidth && rows[y][x] == '#';
        expected += on;
        ASSERT_EQ(texel(x0 + x, y0 + y) == 0xFFFFFFFFu, on) << char(c) << " " << x << "," << y;
      }
  }
  EXPECT_EQ(opaque, expected);
}

// One layout expectation. longestShown is both the cut applied to each line and the character
// count that sets the box width, so it has to be the length of the longest line after cutting.
struct LayoutCase {
  const char* name;
  std::vector<std::string> lines;
  uint32_t width, height;
  int scale;           // font pixels
  size_t longestShown;  // 0: nothing drawn
};

TEST(StatusLayout, TextSitsInTheTopLeftCornerAndKeepsToTheLeftHalf) {
  const std::string device = "HAL (hw vp): llvmpipe (LLVM 15.0.6, 256 bits)";
  const std::string longLine(300, 'x');
  // The 600 pixel case shows how the cut follows from the width. With cells 6 pixels wide, 49
  // characters need 6 + 49 * 6 - 1 = 299 pixels, which fits the half of 300, while 50 would need
  // 305.
  const LayoutCase cases[] = {
      {"two lines", {"59.50 fps (1024x768x32) (D16)", device}, 1024, 768, 1, device.size()},
      {"first second: no frame status yet", {"", device}, 1024, 768, 1, device.size()},
      {"cut to the longest line", {longLine}, 1920, 1080, 1, 64},
      {"cut to half of a small window", {longLine}, 600, 400, 1, 49},
      {"larger font on a tall screen", {"60.00 fps"}, 2560, 1440, 2, 9},
      {"4K", {"60.00 fps"}, 3840, 2160, 3, 9},
      {"three lines: two shown", {"a", "b", "c"}, 800, 600, 1, 1},
      {"nothing to show", {"", ""}, 800, 600, 1, 0},
      {"too narrow for a character", {"abc"}, 12, 100, 1, 0},
  };
  for (const LayoutCase& c : cases) {
    const auto quads = app::LayOutStatus(c.lines, c.width, c.height);
    if (c.longestShown == 0) {
      EXPECT_TRUE(quads.empty()) << c.name;
      continue;
    }
    size_t glyphs = 0, lines = 0;
    for (const std::string& l : c.lines) {
      // Empty lines take no row and do not count towards the limit of two, so {"", device} is a
      // single line and {"a", "b", "c"} loses its "c".
      if (l.empty() || lines == 2) continue;
      ++lines;
      const std::string shown = l.substr(0, c.longestShown);
      // A space moves the text along but gets no quad, so it is taken out of the expected count.
      glyphs += shown.size() - size_t(std::count(shown.begin(), shown.end(), ' '));
    }
    ASSERT_EQ(quads.size(), 1 + glyphs) << c.name;
    // Three font pixels of padding above and below make the 6. The last row's spacing pixel is
    // dropped, hence the final minus: one line at scale 2 gives 12 + 2 * kCellHeight - 2.
    EXPECT_EQ(quads[0].height, 6 * c.scale + int(lines) * app::kCellHeight * c.scale - c.scale)
        << c.name;
    const app::OverlayQuad& box = quads[0];
    EXPECT_EQ(box.x, 0) << c.name;
    EXPECT_EQ(box.y, 0) << c.name;
    EXPECT_LE(box.width, int(c.width) / 2) << c.name;
    const int pad = 3 * c.scale;
    EXPECT_EQ(box.width, 2 * pad + int(c.longestShown) * app::kCellWidth * c.scale - c.scale)
        << c.name;
    // Quad 0 is the box, so the characters start at 1. Drawing the quads in this order puts the
    // box behind the text.
    for (size_t i = 1; i < quads.size(); ++i) {
      const app::OverlayQuad& q = quads[i];
      EXPECT_EQ(q.width, app::kGlyphWidth * c.scale) << c.name;
      EXPECT_EQ(q.texelWidth, app::kGlyphWidth) << c.name;
      EXPECT_GE(q.x, box.x + pad) << c.name;
      EXPECT_LE(q.x + q.width, box.x + box.width - pad + c.scale) << c.name;
      EXPECT_LE(q.y + q.height, box.y + box.height - pad + c.scale) << c.name;
    }
  }
}

TEST(StatusLayout, ASmallPreviewShowsTheWholeStatusOverSeveralRows) {
  // xscreensaver's preview is about 320 x 240: both lines, broken at their
  // spaces, every character drawn, in the top-left quarter.
  const std::vector<std::string> lines = {
      "49.56 fps (320x240x32) (D16)", "HAL (hw vp): Mesa/X.org llvmpipe (LLVM 15.0.6, 256 bits)"};
  for (uint32_t w : {320u, 200u}) {
    const auto quads = app::LayOutStatus(lines, w, 240);
    size_t glyphs = 0;
    // Only spaces are subtracted, with no cut applied, so a layout that shortened either line to
    // make it fit would miss quads here.
    for (const std::string& l : lines)
      glyphs += l.size() - size_t(std::count(l.begin(), l.end(), ' '));
    ASSERT_EQ(quads.size(), 1 + glyphs) << w;
    const app::OverlayQuad& box = quads[0];
    EXPECT_LE(box.width, int(w) / 2) << w;
    EXPECT_LE(box.height, 240 / 2) << w;
    EXPECT_GT(box.height, 2 * app::kCellHeight) << w;  // more rows than lines
    for (size_t i = 1; i < quads.size(); ++i) {
      EXPECT_LE(quads[i].x + quads[i].width, box.width) << w;
      EXPECT_LE(quads[i].y + quads[i].height, box.height) << w;
    }
  }
}

TEST(StatusLayout, CharactersOutsideTheFontShowAsQuestionMarks) {
  const auto odd = app::LayOutStatus({"\xC3\xA9\t"}, 800, 600);
  const auto marks = app::LayOutStatus({"???"}, 800, 600);
  ASSERT_EQ(odd.size(), marks.size());
  for (size_t i = 1; i < odd.size(); ++i) {
    EXPECT_EQ(odd[i].u, marks[i].u);
    EXPECT_EQ(odd[i].v, marks[i].v);
  }
}

// The states a scene pass might leave, different from what the text needs.
void SceneLikeStates(fakes::RecordingDevice& d) {
  // The values differ from those the text is drawn with, so a state the overlay sets and forgets
  // to put back shows up as a difference between two snapshots.
  d.SetRenderState(RenderState::ZENABLE, 1);
  d.SetRenderState(RenderState::FOGENABLE, 1);
  d.SetRenderState(RenderState::ALPHABLENDENABLE, 0);
  d.SetRenderState(RenderState::SRCBLEND, gfx::BLEND::ONE);
  d.SetRenderState(RenderState::DESTBLEND, gfx::BLEND::ONE);
  d.SetRenderState(RenderState::ALPHATESTENABLE, 1);
  d.SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::BLENDDIFFUSEALPHA);
  d.SetTextureStageState(0, TextureStageState::ALPHAOP, gfx::TOP::SELECTARG2);
  d.SetTextureStageState(0, TextureStageState::MINFILTER, gfx::TEXF::LINEAR);
  d.SetTextureStageState(0, TextureStageState::MAGFILTER, gfx::TEXF::LINEAR);
  d.SetTextureStageState(0, TextureStageState::MIPFILTER, gfx::TEXF::LINEAR);
  d.SetTextureStageState(0, TextureStageState::TEXTURETRANSFORMFLAGS, gfx::TTFF::COUNT3);
  d.SetTextureStageState(0, TextureStageState::TEXCOORDINDEX,
                         gfx::TSS_TCI::CAMERASPACEREFLECTIONVECTOR);
}

// The device's state values in a fixed order. The defaulted comparison goes element by element, so
// two snapshots are equal when no listed state differs.
struct StateSnapshot {
  std::vector<uint32_t> values;
  bool operator==(const StateSnapshot&) const = default;
};
// Reads 256 render states and 8 stages of 32 stage states, 512 values in all, so a change to a
// state the overlay has no business with is noticed as well.
StateSnapshot Snapshot(const fakes::RecordingDevice& d) {
  StateSnapshot s;
  for (uint32_t r = 0; r < 256; ++r) s.values.push_back(d.RenderStateValue(RenderState(r)));
  for (uint32_t stage = 0; stage < 8; ++stage)
    for (uint32_t t = 0; t < 32; ++t)
      s.values.push_back(d.StageStateValue(stage, TextureStageState(t)));
  return s;
}

const char* const kLines[] = {"59.50 fps (640x480x32) (D16)", "HAL (hw vp): Test Adapter"};

// Keeps the objects it makes within reach of the test.
class CapturingDevice : public fakes::RecordingDevice {
 public:
  // Lets the base class create the texture and then remembers it. The out pointer is read only on
  // success, and the cast relies on the recording device handing out its own MemTexture.
  HRESULT CreateTexture(uint32_t w, uint32_t h, uint32_t l, uint32_t u, gfx::Format f,
                        gfx::Pool p, gfx::Texture** out) override {
    HRESULT hr = RecordingDevice::CreateTexture(w, h, l, u, f, p, out);
    if (SUCCEEDED(hr)) texture = static_cast<fakes::MemTexture*>(*out);
    return hr;
  }
  HRESULT CreateVertexBuffer(uint32_t n, uint32_t u, uint32_t fvf, gfx::Pool p,
                             gfx::VertexBuffer** out) override {
    HRESULT hr = RecordingDevice::CreateVertexBuffer(n, u, fvf, p, out);
    if (SUCCEEDED(hr)) buffer = static_cast<fakes::MemVertexBuffer*>(*out);
    return hr;
  }
  // Plain pointers to the latest texture and buffer, with no reference taken, so the live counts
  // are not disturbed. They must not be used once the overlay has released its objects.
  fakes::MemTexture* texture = nullptr;
  fakes::MemVertexBuffer* buffer = nullptr;
};

TEST(StatusOverlay, DrawsOnceWithItsFontAndPutsBackEveryState) {
  CapturingDevice d;
  app::StatusOverlay overlay;
  ASSERT_EQ(overlay.Create(&d), S_OK);
  ASSERT_EQ(d.LiveByKind()["Texture"], 1);
  ASSERT_EQ(d.LiveByKind()["VertexBuffer"], 1);
  ASSERT_EQ(overlay.Create(&d), S_OK);  // already there: nothing new
  EXPECT_EQ(d.LiveByKind()["Texture"], 1);
  // The uploaded texels are the atlas, in a managed A8R8G8B8 texture of one level.
  ASSERT_NE(d.texture, nullptr);
  EXPECT_EQ(d.texture->format, gfx::Format::A8R8G8B8);
  EXPECT_EQ(d.texture->pool, gfx::Pool::MANAGED);
  ASSERT_EQ(d.texture->levels.size(), 1u);
  const auto atlas = app::BuildFontAtlas();
  const fakes::MemLevel& level = d.texture->levels[0];
  ASSERT_EQ(level.width, app::kAtlasWidth);
  // Rows are compared one at a time because the texture's pitch is in bytes and may be larger than
  // the atlas row.
  for (uint32_t y = 0; y < app::kAtlasHeight; ++y)
    ASSERT_EQ(std::memcmp(&level.bytes[size_t(y) * level.pitch], &atlas[size_t(y) * app::kAtlasWidth],
                          app::kAtlasWidth * 4), 0) << y;

  SceneLikeStates(d);
  const StateSnapshot before = Snapshot(d);
  // Cleared after the scene's states are set, so the calls searched below are the overlay's own
  // and a state it left alone cannot pass as one it set.
  d.ClearCalls();
  ASSERT_EQ(overlay.Draw(&d, 640, 480, kLines, 2), S_OK);
  EXPECT_EQ(Snapshot(d), before);
  ASSERT_EQ(d.Draws().size(), 1u);
  const fakes::DrawRecord& draw = d.Draws()[0];
  EXPECT_EQ(draw.shader, kOverlayFvf);
  EXPECT_EQ(draw.texture0, d.texture->Serial());
  // What was in force at the draw: blending on, depth and fog off, point filtering.
  auto stateAtDraw = [&](const char* name, double a, double b) {
    // Keeps the value of the last matching call before the draw, so the later restoring calls do
    // not count, and -1 means no such call. With b negative, only the first argument is matched,
    // as for SetRenderState(state, value). For a stage state, a is the stage and b the type: (0,
    // COLOROP, MODULATE) yields MODULATE.
    double value = -1;
    for (size_t i = 0; i < draw.callIndex; ++i) {
      const auto& c = d.Calls()[i];
      if (c.name == name && c.args[0] == a && (b < 0 || c.args[1] == b)) value = c.args.back();
    }
    return value;
  };
  EXPECT_EQ(stateAtDraw("SetRenderState", double(RenderState::ALPHABLENDENABLE), -1), 1);
  EXPECT_EQ(stateAtDraw("SetRenderState", double(RenderState::SRCBLEND), -1), gfx::BLEND::SRCALPHA);
  EXPECT_EQ(stateAtDraw("SetRenderState", double(RenderState::DESTBLEND), -1),
            gfx::BLEND::INVSRCALPHA);
  EXPECT_EQ(stateAtDraw("SetRenderState", double(RenderState::ZENABLE), -1), 0);
  EXPECT_EQ(stateAtDraw("SetRenderState", double(RenderState::FOGENABLE), -1), 0);
  EXPECT_EQ(stateAtDraw("SetRenderState", double(RenderState::ALPHATESTENABLE), -1), 0);
  EXPECT_EQ(stateAtDraw("SetTextureStageState", 0, double(TextureStageState::COLOROP)),
            gfx::TOP::MODULATE);
  EXPECT_EQ(stateAtDraw("SetTextureStageState", 0, double(TextureStageState::ALPHAOP)),
            gfx::TOP::MODULATE);
  EXPECT_EQ(stateAtDraw("SetTextureStageState", 0, double(TextureStageState::MAGFILTER)),
            gfx::TEXF::POINT);
  EXPECT_EQ(stateAtDraw("SetTextureStageState", 0, double(TextureStageState::TEXCOORDINDEX)), 0);
  EXPECT_EQ(stateAtDraw("SetTextureStageState", 0,
                        double(TextureStageState::TEXTURETRANSFORMFLAGS)), gfx::TTFF::DISABLE);
  // Nothing of the overlay stays bound.
  EXPECT_EQ(d.CurrentTexture(0), nullptr);
  EXPECT_EQ(d.CurrentStream(0), nullptr);

  // States already as needed are neither set nor put back.
  d.SetRenderState(RenderState::ALPHABLENDENABLE, 1);
  d.ClearCalls();
  overlay.Draw(&d, 640, 480, kLines, 2);
  for (const auto& c : d.Calls())
    EXPECT_FALSE(c.name == "SetRenderState" && c.args[0] == double(RenderState::ALPHABLENDENABLE));
}

TEST(StatusOverlay, TheQuadsAreRefilledOnlyWhenTheTextOrTheSizeChanges) {
  CapturingDevice d;
  app::StatusOverlay overlay;
  ASSERT_EQ(overlay.Create(&d), S_OK);
  ASSERT_NE(d.buffer, nullptr);
  EXPECT_EQ(d.buffer->desc.FVF, kOverlayFvf);
  // Only the first line differs from kLines, so a change in one of the lines has to be enough to
  // refill the buffer.
  const char* const changed[] = {"60.00 fps (640x480x32) (D16)", kLines[1]};
  // One draw and the running total of buffer locks expected after it. The totals 1, 1, 2, 3, 3
  // mean that the first draw, the new text and the new width each lock once, and that the two
  // repeated draws do not lock.
  struct Step {
    const char* const* lines;
    uint32_t width;
    int locks;
  } steps[] = {{kLines, 640, 1}, {kLines, 640, 1}, {changed, 640, 2}, {changed, 800, 3},
               {changed, 800, 3}};
  for (const Step& s : steps) {
    overlay.Draw(&d, s.width, 480, s.lines, 2);
    EXPECT_EQ(d.buffer->lockCount, s.locks);
  }
  // The draw covers exactly the quads of the text: the box and each visible character.
  size_t visible = 0;
  for (const char* line : changed)
    for (const char* p = line; *p; ++p) visible += *p != ' ';
  d.ClearCalls();
  overlay.Draw(&d, 800, 600, changed, 2);
  ASSERT_FALSE(d.Calls().empty());
  for (const auto& c : d.Calls()) {
    if (c.name == "DrawPrimitive") {
      // The third argument is the primitive count, two triangles to a quad. The two lines have 25
      // and 21 visible characters, so with the box there are 47 quads and 94 triangles.
      EXPECT_EQ(c.args[2], double(2 * (1 + visible)));
    }
  }
}

TEST(StatusOverlay, LossReleasesEverythingAndARebuildMakesOneTextureAgain) {
  fakes::RecordingDevice d;
  // Taken before Create, so whatever the device itself counts as live is not mistaken for
  // something the overlay left behind.
  const int baseline = d.LiveObjects();
  app::StatusOverlay overlay;
  for (int cycle = 0; cycle < 50; ++cycle) {
    ASSERT_EQ(overlay.Create(&d), S_OK);
    ASSERT_EQ(d.LiveByKind()["Texture"], 1) << cycle;
    overlay.Draw(&d, 640, 480, kLines, 2);
    overlay.ReleaseDeviceObjects();
    EXPECT_FALSE(overlay.Ready());
    EXPECT_EQ(d.LiveObjects(), baseline) << cycle;
  }
  // Released, it draws nothing.
  d.ClearCalls();
  overlay.Draw(&d, 640, 480, kLines, 2);
  EXPECT_TRUE(d.Calls().empty());
}

TEST(StatusOverlay, AFailedCreationLeavesNothingAndDrawsNothing) {
  for (uint64_t n = 1; n <= 3; ++n) {  // the texture, its lock, the buffer
    // A new device for each round, so that the creations are counted from 1 again and n picks the
    // intended step.
    fakes::RecordingDevice d;
    const int baseline = d.LiveObjects();
    d.FailCreationNumber(n);
    app::StatusOverlay overlay;
    EXPECT_TRUE(FAILED(overlay.Create(&d))) << n;
    EXPECT_EQ(d.LiveObjects(), baseline) << n;
    d.ClearCalls();
    // With nothing created, Draw reports success and makes no device call: missing text must not
    // turn into a failed frame.
    EXPECT_EQ(overlay.Draw(&d, 640, 480, kLines, 2), S_OK);
    EXPECT_TRUE(d.Calls().empty()) << n;
  }
}

TEST(StatusOverlay, AnotherDeviceOrADeviceThatCannotReportStatesGetsNoText) {
  fakes::RecordingDevice a, b;
  app::StatusOverlay overlay;
  ASSERT_EQ(overlay.Create(&a), S_OK);
  b.ClearCalls();
  // The texture and buffer belong to device a and cannot be used on b, so the draw has to stop
  // before its first call.
  overlay.Draw(&b, 640, 480, kLines, 2);
  EXPECT_TRUE(b.Calls().empty());

  // A back-end that keeps no copy of the stage states.
  class Forgetful : public fakes::RecordingDevice {
   public:
    HRESULT GetTextureStageState(uint32_t, TextureStageState, uint32_t*) override {
      return D3DERR_INVALIDCALL;
    }
  } f;
  app::StatusOverlay other;
  ASSERT_EQ(other.Create(&f), S_OK);
  const StateSnapshot before = Snapshot(f);
  f.ClearCalls();
  // Without the old value there is nothing to put back later, so the error is returned and no draw
  // is made. The snapshot then confirms that the states are as they were.
  EXPECT_EQ(other.Draw(&f, 640, 480, kLines, 2), D3DERR_INVALIDCALL);
  EXPECT_TRUE(f.Draws().empty());
  EXPECT_EQ(Snapshot(f), before);
}

// The application on the shell's fakes, with the flag on or off.
struct Rig {
  // The order matters: graphics, monitors, command line and flag have to be in place before
  // Startup, and the sleep hook and frame limit before Execute, which runs until the saver ends.
  // The checks are EXPECT because GoogleTest's ASSERT macros cannot be used in a constructor.
  explicit Rig(bool show, int monitors, int frames, std::function<void(Rig&, int)> script = {}) {
    os.graphics = &graphics;
    fakes::AddMonitors(os, graphics, monitors);
    platform.run = shell::ParseCommandLine("marevia /s");
    saver = std::make_unique<app::CVivevScreensaver>(platform);
    saver->showFrameStatus = show;
    EXPECT_EQ(saver->Startup(), S_OK);
    os.onSleep = [this, script](int n) {
      // Sleeping is what moves the fake clock. Three sleeps make 1200 ms and pass the first
      // second, which leaves room for text in a run of six frames.
      os.clock.AdvanceMs(400);  // the frame status appears after a second
      if (script) script(*this, n);
    };
    saver->endAfterFrames = uint32_t(frames);
    // Counted from the sleeps already made, with five to spare: a run of 6 frames may sleep 11
    // more times.
    os.sleepLimit = os.sleeps + frames + 5;
    EXPECT_EQ(saver->Execute(), 0);
  }
  // What the devices still hold once the saver ended (the scenes keep
  // theirs until they are rebuilt or destroyed).
  std::vector<int> LiveAfterEnd() {
    // Returns one count per device, in device order. Bindings are released first, so an object
    // held only by being bound is not counted.
    std::vector<int> live;
    for (fakes::ScriptedDevice* d : graphics.devices) {
      d->ReleaseBindings();
      live.push_back(d->LiveObjects());
    }
    return live;
  }
  fakes::ScriptedGraphics graphics;
  fakes::FakeOs os;
  fakes::FakeRegistry registry;
  // Holds the addresses of the fakes declared above it. The saver comes last and is therefore
  // destroyed first, while the platform and the fakes still exist.
  shell::Platform platform{&os, &registry, nullptr, 0};
  std::unique_ptr<app::CVivevScreensaver> saver;
};

// Counts creation calls, not live textures, so a second atlas is noticed even if the first was
// released. Arguments 0, 1 and 4 are width, height and format.
int AtlasTextures(const fakes::ScriptedDevice* d) {
  int n = 0;
  for (const auto& c : d->Calls())
    n += c.name == "CreateTexture" && c.args[0] == app::kAtlasWidth &&
         c.args[1] == app::kAtlasHeight && c.args[4] == double(gfx::Format::A8R8G8B8);
  return n;
}
int OverlayDraws(const fakes::ScriptedDevice* d) {
  int n = 0;
  // This works as long as the scene does not draw with the same vertex format. The run without the
  // flag, which expects zero, would reveal it if it did.
  for (const auto& r : d->Draws()) n += r.shader == kOverlayFvf;
  return n;
}

TEST(OverlayOnTheShell, WithoutTheFlagNothingOfItReachesTheDevice) {
  Rig off(false, 1, 6);
  fakes::ScriptedDevice* d = off.graphics.devices[0];
  EXPECT_EQ(AtlasTextures(d), 0);
  EXPECT_EQ(OverlayDraws(d), 0);
}

TEST(OverlayOnTheShell, EachUnitDrawsItsTextLastInItsSceneWithOneTextureAndLeavesNothing) {
  Rig off(false, 2, 6);
  Rig on(true, 2, 6);
  ASSERT_EQ(on.graphics.devices.size(), 2u);
  for (fakes::ScriptedDevice* d : on.graphics.devices) {
    EXPECT_EQ(AtlasTextures(d), 1);
    EXPECT_GE(OverlayDraws(d), 3);  // every frame once the frame status exists
    // The text is the last draw before the EndScene that follows it.
    const auto& calls = d->Calls();
    for (const auto& r : d->Draws()) {
      if (r.shader != kOverlayFvf) continue;
      // Walks from the call after the draw to the next EndScene. Another draw on the way means the
      // text was not last, and reaching the end of the calls means that no EndScene followed.
      size_t i = r.callIndex + 1;
      while (i < calls.size() && calls[i].name != "EndScene") {
        EXPECT_NE(calls[i].name, "DrawIndexedPrimitive");
        EXPECT_NE(calls[i].name, "DrawPrimitive");
        ++i;
      }
      EXPECT_LT(i, calls.size()) << "drawn outside BeginScene/EndScene";
    }
  }
  // The scenes still hold objects of their own, so the yardstick is the same run without the flag,
  // device by device, and not zero.
  EXPECT_EQ(on.LiveAfterEnd(), off.LiveAfterEnd());
}

TEST(OverlayOnTheShell, AResetReleasesTheFontFirstAndMakesItOnceAfter) {
  auto script = [](Rig& r, int n) {
    // The device asks for a reset at one sleep and is ready again at the next, so there is a
    // single reset, with frames before and after it.
    fakes::ScriptedDevice* d = r.graphics.devices[0];
    if (n == 3) d->cooperativeLevel = D3DERR_DEVICENOTRESET;
    if (n == 4) d->cooperativeLevel = S_OK;
  };
  Rig off(false, 1, 8, script);
  Rig on(true, 1, 8, script);
  fakes::ScriptedDevice* d = on.graphics.devices[0];
  ASSERT_EQ(d->resets, 1);
  EXPECT_EQ(AtlasTextures(d), 2);  // with the scene, and with the rebuilt one
  EXPECT_GT(OverlayDraws(d), 0);
  EXPECT_EQ(on.LiveAfterEnd(), off.LiveAfterEnd());
}

}  // namespace
