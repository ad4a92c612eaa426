// Failure texts, the message box, and error mode's drifting box with the
// painting of the saver windows.
#include <gtest/gtest.h>

#include "resources/strings.h"
#include "tests/shell/saver_fixture.h"

namespace shelltest {
namespace {

using namespace shell;

TEST(ErrorText, EveryCodeReachesItsText) {
  struct Case {
    HRESULT code;
    uint32_t id;
  };
  const Case cases[] = {
      {E_FAIL, 2100},
      {SAVERERR_NO_DIRECT3D, 2101},
      {SAVERERR_INIT_FAILED, 2102},
      {SAVERERR_CREATE_DEVICE, 2103},
      {SAVERERR_NO_COMPATIBLE_DEVICE, 2104},
      {SAVERERR_NO_HARDWARE_DEVICE, 2105},
      {SAVERERR_HAL_NOT_COMPATIBLE, 2106},
      {SAVERERR_NO_HAL_THIS_MODE, 2107},
      {SAVERERR_MEDIA_NOT_FOUND, 2108},
      {SAVERERR_RESET_FAILED, 2109},
      {E_OUTOFMEMORY, 2110},
      {D3DERR_OUTOFVIDEOMEMORY, 2111},
      {SAVERERR_NO_PREVIEW, 2112},
      {SAVERERR_OBJECTS_FAILED, 2100},
      {0, 2100},
      {D3DERR_NOTAVAILABLE, 2100},
  };
  Rig r;
  r.Make();
  for (const Case& c : cases) {
    char text[4000];
    // The return value tells whether the code has a text of its own. False still fills the buffer,
    // with the generic text 2100, so callers can show it either way. Code 0 gets that text as
    // well.
    const bool specific = r.saver->LookUpErrorText(c.code, text, sizeof text);
    EXPECT_EQ(specific, c.id != 2100) << std::hex << c.code;
    EXPECT_STREQ(text, resources::FindString(c.id)) << std::hex << c.code;
  }
  // A short buffer gets a cut, terminated text.
  char shortText[8];
  // Eight bytes hold the seven letters of "Preview" and the terminator.
  r.saver->LookUpErrorText(SAVERERR_NO_PREVIEW, shortText, sizeof shortText);
  EXPECT_STREQ(shortText, "Preview");
}

TEST(ErrorText, TheTableHoldsTheTitleAndTheShellsTexts) {
  int count = 0;
  const resources::StringEntry* table = resources::StringTable(&count);
  ASSERT_EQ(count, 14);
  EXPECT_EQ(table[0].id, 1000u);
  // Entry 0 is the title; entries 1 to 13 run without a gap from 2100 to 2112, which is why 2113
  // below finds nothing.
  for (int i = 1; i < count; ++i) EXPECT_EQ(table[i].id, 2099u + uint32_t(i));
  EXPECT_STREQ(resources::FindString(1000), "Marevia 3D Screensaver");
  // The one character outside ASCII: U+2019 in UTF-8.
  EXPECT_NE(std::string(resources::FindString(2101)).find("l\xE2\x80\x99ultima"), std::string::npos);
  EXPECT_EQ(resources::FindString(2113), nullptr);
}

TEST_F(SaverTest, ConfigWithoutDirect3DShowsOnlyTheMessageBox) {
  Configure("m.scr /c:5678");
  os.graphics = nullptr;
  // The override records its call in hooks, so a count of zero after Execute proves that the
  // configuration was never shown.
  struct Configuring : TestSaver {
    using TestSaver::TestSaver;
    void ShowConfiguration() override { hooks.push_back("ShowConfiguration"); }
  } s(platform);
  // Startup reports S_OK even though Direct3D is absent. The failure is kept in ErrorCode, and
  // Execute then shows it.
  EXPECT_EQ(s.Startup(), S_OK);
  EXPECT_EQ(s.ErrorCode(), SAVERERR_NO_DIRECT3D);
  EXPECT_EQ(s.Execute(), 0);
  EXPECT_EQ(std::count(s.hooks.begin(), s.hooks.end(), "ShowConfiguration"), 0);
  EXPECT_EQ(std::count(s.hooks.begin(), s.hooks.end(), "LoadSettings"), 0);
  ASSERT_EQ(os.errorMessages.size(), 1u);
  EXPECT_EQ(os.errorMessages[0], std::string("0|Screen Saver|") + resources::FindString(2101));
  EXPECT_TRUE(os.windows.empty());
}

// Full screen with no Direct3D on one 1024 x 768 monitor: the box alone.
class ErrorBox : public SaverTest {
 protected:
  void Start(const char* line = "m.scr /s", int monitors = 1) {
    Configure(line, monitors);
    os.graphics = nullptr;
    Make();
    saver->Startup();
  }
};

TEST_F(ErrorBox, StartsCentredMovesAt102Point4PixelsASecondAndTurnsBeforeTheEdge) {
  Start();
  // The shell:: prefix is needed, because the fixture class of the same name hides the box type.
  std::vector<shell::ErrorBox> steps;
  os.sleepLimit = 420;
  os.onSleep = [&](int) { steps.push_back(saver->Monitor(0).errorBox); };
  saver->Execute();
  // steps[n] is the box after n error steps of 10 ms each.
  ASSERT_EQ(steps.size(), 420u);
  // The first sleep comes before any error step, so the box is still empty; width 0 marks a box
  // not yet placed.
  EXPECT_EQ(steps[0].width, 0.0f);
  // Centred on the monitor: (1024 - 300) / 2 = 362 and (768 - 150) / 2 = 309.
  EXPECT_EQ(steps[1].x, 362.0f);
  EXPECT_EQ(steps[1].y, 309.0f);
  EXPECT_EQ(steps[1].width, 300.0f);
  EXPECT_EQ(steps[1].height, 150.0f);
  EXPECT_FLOAT_EQ(steps[1].xVelocity, 102.4f);
  EXPECT_FLOAT_EQ(steps[1].yVelocity, 38.4f);
  // One step lasts 10 ms, so 102.4 pixels a second make 1.024 pixels.
  EXPECT_NEAR(steps[2].x - steps[1].x, 1.024f, 1e-4f);
  int turn = -1;
  for (size_t n = 2; n < steps.size(); ++n) {
    EXPECT_LE(steps[n].x + steps[n].width, 1024.0f) << n;
    if (turn < 0 && steps[n].xVelocity < 0) turn = int(n);
  }
  ASSERT_GT(turn, 0);
  // The step that would cross the edge turns first and already moves left.
  EXPECT_NEAR(steps[turn - 1].x + 300 + 1.024f, 1024.0f, 1.1f);
  EXPECT_GT(steps[turn - 1].x + 300 + 1.024f, 1024.0f);
  EXPECT_NEAR(steps[turn].x - steps[turn - 1].x, -1.024f, 1e-3f);
  // steps[354] has made 353 moves, which puts the right edge at 662 + 361.472 = 1023.472. One more
  // move would reach 1024.496, so step 355 turns.
  EXPECT_EQ(turn, 355);  // (1024 - 662) / 1.024 = 353.5 steps after the first move
}

TEST_F(ErrorBox, MovesAreRepaintedOldAndNew) {
  Start();
  os.sleepLimit = 3;
  saver->Execute();
  // Step 1 places the box, steps 2 and 3 move it by about a pixel each.
  const std::vector<std::string> want = {"1000:362,309,662,459", "1000:363,309,663,459",
                                         "update 1000",          "1000:363,309,663,459",
                                         "1000:364,309,664,459", "update 1000"};
  // Each move invalidates the old rectangle, then the new one, and then updates the window, so the
  // strip the box leaves is painted too. Fractions are cut off: at step 3 y is 309.768 and still
  // gives 309.
  EXPECT_EQ(os.invalidations, want);
}

TEST_F(ErrorBox, PaintingCentresTheTextInTheBoxOnBlack) {
  Start();
  os.sleepLimit = 1;
  saver->Execute();
  os.Send(1000, os::WM::PAINT);
  ASSERT_EQ(os.paints.size(), 1u);
  const std::string text = resources::FindString(2101);
  const int h = 16 * int((text.size() * 8 + 299) / 300);
  const int top = (309 + 459 - h) / 2;
  // The order matters: the box is drawn first and then excluded from the clip region, so the black
  // fill of the whole client area cannot cover it.
  const std::vector<std::string> want = {
      "FillWindowColour(362,309,662,459)",
      "FrameBlack(362,309,662,459)",
      "MeasureText(362,309,662," + std::to_string(309 + h) + ")",
      "DrawText(362," + std::to_string(top) + ",662,459|" + text + ")",
      "ExcludeClipRect(362,309,662,459)",
      "FillBlack(0,0,1024,768)"};
  EXPECT_EQ(os.paints[0].ops, want);
}

TEST_F(ErrorBox, EachMonitorHasItsOwnBoxInItsClientCoordinates) {
  Start("m.scr /s", 2);
  os.sleepLimit = 1;
  saver->Execute();
  for (uint32_t m = 0; m < 2; ++m) {
    EXPECT_EQ(saver->Monitor(m).errorBox.x, 362.0f);
    EXPECT_EQ(saver->Monitor(m).errorBox.y, 309.0f);
  }
  // Window 1001 belongs to the second monitor, yet its fill starts at 0,0, because painting uses
  // client coordinates and not desktop ones.
  os.Send(1001, os::WM::PAINT);
  EXPECT_EQ(os.paints.back().ops.back(), "FillBlack(0,0,1024,768)");
  // Input ends the saver as usual.
  os.Send(1001, os::WM::KEYDOWN, 'A');
  EXPECT_EQ(os.quitPosted, 2);
}

TEST_F(ErrorBox, APreviewShowsTheTextOverTheWholeWindowAndNeverMoves) {
  Configure("m.scr /p 55");
  graphics.createResults = {D3DERR_NOTAVAILABLE};
  Make();
  saver->Startup();
  // sleepLimit is compared with the running total, so the sleeps made so far are added to allow
  // five more.
  os.sleepLimit = os.sleeps + 5;
  saver->Execute();
  const shell::ErrorBox& b = saver->Monitor(0).errorBox;
  EXPECT_EQ(b.x, 0.0f);
  EXPECT_EQ(b.width, 152.0f);
  EXPECT_EQ(b.height, 112.0f);
  // Five sleeps give a single invalidation of the whole window, so the box was placed once and
  // then left alone.
  EXPECT_EQ(os.invalidations, (std::vector<std::string>{"1000:all", "update 1000"}));
  os.Send(1000, os::WM::PAINT);
  EXPECT_EQ(os.paints.back().ops[0], "FillWindowColour(0,0,152,112)");
  // Operation 3 is the DrawText call, after the fill, the frame and the measuring.
  EXPECT_NE(os.paints.back().ops[3].find(resources::FindString(2112)), std::string::npos);
}

TEST_F(ErrorBox, ObjectsThatFailShowTheGenericText) {
  Configure("m.scr /t");
  Make();
  saver->createdResult = E_OUTOFMEMORY;  // the hook's own code is not what is shown
  RunFor(2);
  EXPECT_EQ(saver->ErrorCode(), SAVERERR_OBJECTS_FAILED);
  EXPECT_STREQ(saver->ErrorText(), resources::FindString(2100));
}

TEST_F(ErrorBox, WithoutAnErrorPaintingIsBlack) {
  Configure("m.scr /s");
  Make();
  saver->Startup();
  os.Send(1000, os::WM::PAINT);
  EXPECT_EQ(os.paints[0].ops.back(), "FillBlack(0,0,1024,768)");
  // Without an error the box keeps its zero size, so its fill covers nothing and the black fill
  // reaches the whole client area.
  EXPECT_EQ(os.paints[0].ops[0], "FillWindowColour(0,0,0,0)");
}

}  // namespace
}  // namespace shelltest
