// Adapters, their device types and usable modes as the shell enumerates
// them, and the rules that pick a device, a mode and a depth buffer.
#include <gtest/gtest.h>

#include "tests/shell/saver_fixture.h"

namespace shelltest {
namespace {

using gfx::DeviceType;
using gfx::DisplayMode;
using gfx::Format;
using shell::ModeRecord;

// The expected texts below print formats as numbers: A8 is 21, X8 is 22, R565 is 23 and X555 is
// 24, so here the 16-bit formats have the larger numbers.
constexpr Format X8 = Format::X8R8G8B8, A8 = Format::A8R8G8B8, R565 = Format::R5G6B5,
                 X555 = Format::X1R5G5B5;

std::string Text(const ModeRecord& m) {
  return std::to_string(m.width) + "x" + std::to_string(m.height) + "/" +
         std::to_string(uint32_t(m.format));
}
// Reads only the first modeCount entries. The tests compare the result as a vector, so order
// matters as much as content.
std::vector<std::string> Modes(const shell::DeviceRecord& d) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < d.modeCount; ++i) out.push_back(Text(d.modes[i]));
  return out;
}

class Enumeration : public SaverTest {
 protected:
  // Config mode: monitors and adapters only.
  TestSaver& Enumerate(std::vector<DisplayMode> modes = {}) {
    // Configure comes first because it supplies the adapters[0] entry changed below. Startup comes
    // last because it enumerates whatever the fakes hold at that moment.
    Configure("m.scr /c");
    if (!modes.empty()) {
      graphics.adapters[0].modes = modes;
      // The formats of the new modes also join each device type's full-screen set, so that no mode
      // drops out merely because its format is unknown to the type. An empty argument keeps the
      // fixture's own modes.
      for (auto& t : graphics.adapters[0].types)
        for (auto& m : modes) t.fullscreenFormats.insert(m.Format);
    }
    Make();
    EXPECT_EQ(saver->Startup(), S_OK);
    return *saver;
  }
};

// Ten modes go in and six come out. 800x600 in X8 at 60 and 75 Hz becomes one entry, and so does
// 800x600 in R565 at 60 and 85 Hz. 320x200 and 700x399 are dropped while 640x400 stays, so 400
// lines are enough and 399 are not.
TEST_F(Enumeration, ModesOncePerSizeAndFormatSortedWithLargerFormatNumbersFirst) {
  Enumerate({{800, 600, 60, X8},  {800, 600, 75, X8},   {800, 600, 60, R565}, {320, 200, 60, R565},
             {640, 480, 60, X8},  {1024, 768, 60, X8},  {640, 400, 70, R565}, {640, 480, 60, R565},
             {700, 399, 60, X8},  {800, 600, 85, R565}});
  const shell::AdapterRecord* a = saver->Adapter(0);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->deviceCount, 2u);
  const std::vector<std::string> want = {"640x400/23", "640x480/23", "640x480/22",
                                         "800x600/23", "800x600/22", "1024x768/22"};
  EXPECT_EQ(Modes(a->devices[0]), want);
  EXPECT_EQ(a->devices[0].deviceType, DeviceType::HAL);
  EXPECT_EQ(a->devices[1].deviceType, DeviceType::SW);
  EXPECT_EQ(Modes(a->devices[1]), want);
  for (uint32_t i = 0; i < a->devices[0].modeCount; ++i)
    EXPECT_EQ(a->devices[0].modes[i].depthFormat, Format::D16);
}

// The choice runs over the sorted list. In the second case the 640x480 entries stand in the order
// 24, 22, 21, and the 16-bit one is taken. In the last case there is no 640x480, and the first
// mode, 800x600, remains.
TEST_F(Enumeration, DefaultModeIs640x480PreferringSixteenBits) {
  struct Case {
    std::vector<DisplayMode> modes;
    std::string want;
  };
  const Case cases[] = {
      {{{640, 480, 60, X8}, {640, 480, 60, R565}, {800, 600, 60, X8}}, "640x480/23"},
      {{{640, 480, 60, X8}, {640, 480, 60, X555}, {640, 480, 60, A8}}, "640x480/24"},
      // Only 32-bit 640 x 480: the walk ends at the last of them.
      {{{640, 480, 60, X8}, {640, 480, 60, A8}, {800, 600, 60, X8}}, "640x480/21"},
      {{{800, 600, 60, X8}, {1024, 768, 60, X8}}, "800x600/22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // Adapters and monitors are emptied so that Configure sets them up afresh; otherwise the modes
    // and formats of the case before would still be there.
    graphics.adapters.clear();
    os.monitors.clear();
    saver.reset();
    Enumerate(c.modes);
    const shell::DeviceRecord& d = saver->Adapter(0)->devices[0];
    EXPECT_EQ(Text(d.modes[d.currentMode]), c.want);
  }
}

TEST_F(Enumeration, DepthFormatsAreTriedInOrderForSixteenBitsNoStencil) {
  Configure("m.scr /c");
  graphics.adapters[0].depthFormats.clear();
  Make();
  saver->Startup();
  // Without any depth format no device is usable, so this one error code is accepted after
  // Startup; any other would fail the test.
  EXPECT_FALSE(saver->ErrorMode() && saver->ErrorCode() != shell::SAVERERR_NO_COMPATIBLE_DEVICE);
  // Startup has already made depth checks of its own, so the log is emptied to hold only those of
  // the call below.
  graphics.log.clear();
  Format depth = Format::UNKNOWN;
  EXPECT_FALSE(saver->PickDepthFormat(0, DeviceType::HAL, X8, &depth));
  // The last number is the depth format: D16, D24X8, D24S8, D24X4S4, then D32. D15S1 (73) is not
  // even asked for, because its 15 bits are below the required 16. With every format refused, the
  // whole order shows in the log.
  const std::vector<std::string> tried = {"CheckDeviceFormat(0,1,22,80)", "CheckDeviceFormat(0,1,22,77)",
                                          "CheckDeviceFormat(0,1,22,75)", "CheckDeviceFormat(0,1,22,79)",
                                          "CheckDeviceFormat(0,1,22,71)"};
  EXPECT_EQ(graphics.log, tried);

  struct Case {
    std::set<Format> formats, mismatches;
    uint32_t depthBits, stencilBits;
    Format want;
  };
  // Both minimums must hold. With 16 depth and 4 stencil bits, D16 and D24X8 are supported but
  // have no stencil, so D24X4S4 wins. With 24 and 1, D32 is deep enough but lacks stencil bits, so
  // nothing is found and the result is UNKNOWN.
  const Case cases[] = {
      {{Format::D16, Format::D32}, {}, 16, 0, Format::D16},
      {{Format::D16, Format::D24X8}, {Format::D16}, 16, 0, Format::D24X8},  // D16 fails the match
      {{Format::D15S1, Format::D32}, {}, 16, 0, Format::D32},               // D15S1 is too shallow
      {{Format::D15S1, Format::D24S8}, {}, 15, 1, Format::D15S1},
      {{Format::D16, Format::D24X8, Format::D24X4S4}, {}, 16, 4, Format::D24X4S4},
      {{Format::D32}, {}, 24, 1, Format::UNKNOWN},
  };
  for (const Case& c : cases) {
    graphics.adapters[0].depthFormats = c.formats;
    graphics.adapters[0].depthMismatches = c.mismatches;
    saver->SetDepthRules(c.depthBits, c.stencilBits);
    Format got = Format::UNKNOWN;
    const bool found = saver->PickDepthFormat(0, DeviceType::HAL, X8, &got);
    EXPECT_EQ(found, c.want != Format::UNKNOWN);
    EXPECT_EQ(got, c.want) << c.depthBits << "/" << c.stencilBits;
  }
}

// Losing X8 removes the 32-bit modes but not the devices: both types keep their R565 modes, so
// deviceCount stays 2. Windowed use is judged by the desktop format, which is X8, and so it is
// off.
TEST_F(Enumeration, AFormatWithoutDepthBufferGivesNoModesAndNoWindowedDevice) {
  Configure("m.scr /c");
  graphics.adapters[0].targetsWithoutDepth = {X8};  // the desktop format
  Make();
  saver->Startup();
  const shell::AdapterRecord* a = saver->Adapter(0);
  ASSERT_EQ(a->deviceCount, 2u);
  for (uint32_t d = 0; d < 2; ++d) {
    EXPECT_FALSE(a->devices[d].canDoWindowed);
    EXPECT_EQ(Modes(a->devices[d]), (std::vector<std::string>{"640x480/23", "1024x768/23"}));
  }
}

// The order is pure hardware, hardware, mixed, software. The first three need HWTRANSFORMANDLIGHT,
// and the pure kind needs PUREDEVICE as well. With devCaps 0 only software processing is left, and
// once the application refuses that too, the device has no modes and is not counted.
TEST_F(Enumeration, VertexProcessingIsTheFirstKindTheApplicationAccepts) {
  using namespace gfx::Behaviour;
  const uint32_t HWTNL = gfx::DevCaps::HWTRANSFORMANDLIGHT, PURE = gfx::DevCaps::PUREDEVICE;
  struct Case {
    uint32_t devCaps;
    std::set<uint32_t> refused;
    uint32_t want;  // 0: no mode at all
  };
  const Case cases[] = {
      {HWTNL | PURE, {}, HARDWARE_VERTEXPROCESSING | PUREDEVICE},
      {HWTNL, {}, HARDWARE_VERTEXPROCESSING},
      {HWTNL | PURE, {HARDWARE_VERTEXPROCESSING | PUREDEVICE}, HARDWARE_VERTEXPROCESSING},
      {HWTNL, {HARDWARE_VERTEXPROCESSING}, MIXED_VERTEXPROCESSING},
      {HWTNL, {HARDWARE_VERTEXPROCESSING, MIXED_VERTEXPROCESSING}, SOFTWARE_VERTEXPROCESSING},
      {0, {}, SOFTWARE_VERTEXPROCESSING},
      {0, {SOFTWARE_VERTEXPROCESSING}, 0},
  };
  for (const Case& c : cases) {
    graphics.adapters.clear();
    os.monitors.clear();
    Configure("m.scr /c");
    // With the software type gone, deviceCount and the modes can only come from the HAL device, so
    // a refusal cannot be hidden by a second device.
    graphics.adapters[0].types.resize(1);  // HAL only
    graphics.adapters[0].types[0].caps.DevCaps = c.devCaps;
    Make();
    // The hook has to be set between Make, which creates the saver, and Startup, which calls it
    // while enumerating.
    saver->checkCaps = [&](const gfx::Caps&, uint32_t b, Format) {
      return c.refused.count(b) ? E_FAIL : S_OK;
    };
    saver->Startup();
    const shell::AdapterRecord* a = saver->Adapter(0);
    // hasHal says that the adapter offers a HAL device, hasCompatibleHal that at least one usable
    // mode was found for it. The first stays true even when every kind of vertex processing is
    // refused.
    EXPECT_TRUE(a->hasHal);
    if (c.want == 0) {
      EXPECT_EQ(a->deviceCount, 0u);
      EXPECT_FALSE(a->hasCompatibleHal);
      EXPECT_EQ(saver->ErrorCode(), shell::SAVERERR_NO_COMPATIBLE_DEVICE);
    } else {
      ASSERT_EQ(a->deviceCount, 1u);
      EXPECT_TRUE(a->hasCompatibleHal);
      EXPECT_EQ(a->devices[0].modes[0].behaviour, c.want) << c.devCaps;
    }
  }
}

// The refused HAL device does not keep its slot: the software device lands in devices[0] and the
// count is 1. Code that reads devices[0] must therefore check deviceType. An adapter whose monitor
// handle matches nothing gets kNoIndex, and the monitor left over gets it too.
TEST_F(Enumeration, AnUnusableHalIsOverwrittenBySoftwareAndAdaptersLinkToTheirMonitors) {
  Configure("m.scr /c", 2);
  graphics.adapters[1].monitor = 0x999;  // on no monitor the shell knows
  Make();
  saver->checkCaps = [](const gfx::Caps& caps, uint32_t, Format) {
    return caps.Type == DeviceType::HAL ? E_FAIL : S_OK;
  };
  saver->Startup();
  ASSERT_EQ(saver->AdapterCount(), 2u);
  const shell::AdapterRecord* a = saver->Adapter(0);
  EXPECT_TRUE(a->hasHal);
  EXPECT_FALSE(a->hasCompatibleHal);
  EXPECT_TRUE(a->hasSoftware && a->hasCompatibleSoftware);
  ASSERT_EQ(a->deviceCount, 1u);
  EXPECT_EQ(a->devices[0].deviceType, DeviceType::SW);
  EXPECT_EQ(a->monitorIndex, 0u);
  EXPECT_EQ(saver->Monitor(0).adapterIndex, 0u);
  EXPECT_EQ(saver->Adapter(1)->monitorIndex, shell::kNoIndex);
  EXPECT_EQ(saver->Monitor(1).adapterIndex, shell::kNoIndex);
}

// --- selection -------------------------------------------------------------

shell::DeviceRecord DeviceWith(std::vector<ModeRecord> modes, uint32_t current,
                               DeviceType type = DeviceType::HAL) {
  shell::DeviceRecord d;
  d.deviceType = type;
  // Modes keep the order given, and current is an index into that same order.
  for (const ModeRecord& m : modes) d.modes[d.modeCount++] = m;
  d.currentMode = current;
  return d;
}

// Each case makes one step. From 1024x768 in R565, the 800x600 X8 mode is next, since 32 bits
// decide only between equal sizes. In the last case 800x600 in R565 (480000 pixels) beats 640x480
// in X8 (307200).
TEST_F(Enumeration, StepDownTriesSixteenBitsAtTheSameSizeThenTheLargestSmallerMode) {
  const std::vector<ModeRecord> ladder = {{640, 480, R565}, {640, 480, X8},    {800, 600, R565},
                                          {800, 600, X8},   {1024, 768, R565}, {1024, 768, X8}};
  struct Case {
    std::vector<ModeRecord> modes;
    uint32_t current;
    bool stepped;
    std::string want;
  };
  const Case cases[] = {
      {ladder, 5, true, "1024x768/23"},  // 32-bit fails: the same size in 16-bit
      {ladder, 4, true, "800x600/22"},   // 16-bit fails: largest smaller, 32-bit beats 16-bit
      {ladder, 3, true, "800x600/23"},
      {ladder, 2, true, "640x480/22"},
      {ladder, 0, false, "640x480/23"},  // nothing lower: the mode stays
      {{{640, 480, X8}, {800, 600, X8}, {1024, 768, X8}}, 2, true, "800x600/22"},
      // More pixels win over a 32-bit best.
      {{{640, 480, X8}, {800, 600, R565}, {1024, 768, R565}}, 2, true, "800x600/23"},
  };
  for (const Case& c : cases) {
    Configure("m.scr /c");
    Make();
    shell::DeviceRecord d = DeviceWith(c.modes, c.current);
    // StepDownMode moves d.currentMode itself and returns whether it found a lower mode; on false
    // the index is unchanged, so a caller can stop there.
    EXPECT_EQ(saver->StepDownMode(d), c.stepped) << Text(c.modes[c.current]);
    EXPECT_EQ(Text(d.modes[d.currentMode]), c.want) << Text(c.modes[c.current]);
    graphics.adapters.clear();
    os.monitors.clear();
  }
}

// A preference counts only if width, height and format all match a listed mode: 800x600 in X8 is
// not in the list, so the desktop size decides as if nothing had been chosen.
TEST_F(Enumeration, FullScreenModeChoice) {
  const std::vector<ModeRecord> modes = {{640, 400, R565}, {640, 480, R565},  {640, 480, X8},
                                         {800, 600, R565}, {1024, 768, R565}, {1024, 768, X8}};
  struct Case {
    const char* name;
    DeviceType type;
    uint32_t desktopWidth, desktopHeight;
    uint32_t prefWidth, prefHeight;
    Format prefFormat;
    std::string want;
  };
  const Case cases[] = {
      {"hardware: desktop size, 32-bit", DeviceType::HAL, 1024, 768, 0, 0, Format::UNKNOWN,
       "1024x768/22"},
      {"hardware: desktop size only in 16-bit", DeviceType::HAL, 800, 600, 0, 0, Format::UNKNOWN,
       "800x600/23"},
      {"hardware: no mode of the desktop size", DeviceType::HAL, 1280, 1024, 0, 0,
       Format::UNKNOWN, "640x400/23"},
      {"preference", DeviceType::HAL, 1024, 768, 800, 600, R565, "800x600/23"},
      {"preference of another format", DeviceType::HAL, 1024, 768, 800, 600, X8, "1024x768/22"},
      {"software: lowest, 16-bit, never 400 lines", DeviceType::SW, 1024, 768, 0, 0,
       Format::UNKNOWN, "640x480/23"},
  };
  Configure("m.scr /c");
  Make();
  for (const Case& c : cases) {
    shell::AdapterRecord a;
    a.desktopMode = {c.desktopWidth, c.desktopHeight, 60, X8};
    a.preferredWidth = c.prefWidth;
    a.preferredHeight = c.prefHeight;
    a.preferredFormat = c.prefFormat;
    // The current mode starts at index 0, so a hardware device without a mode of the desktop size
    // shows up as 640x400/23.
    shell::DeviceRecord d = DeviceWith(modes, 0, c.type);
    saver->ChooseFullscreenMode(a, d);
    EXPECT_EQ(Text(d.modes[d.currentMode]), c.want) << c.name;
  }
}

// Hardware ends the search at once, while each later software adapter replaces the one before. In
// the first case adapter 1 beats both the software adapter before it and the hardware one after
// it; in the second, adapter 1 is the last with software.
TEST_F(Enumeration, BestAdapterIsTheFirstHardwareOneElseTheLastSoftwareOne) {
  struct Case {
    std::vector<std::pair<bool, bool>> halSoftware;  // per monitor's adapter
    uint32_t want;
  };
  const Case cases[] = {
      {{{false, true}, {true, true}, {true, false}}, 1},
      {{{false, true}, {false, true}, {false, false}}, 1},
      {{{false, false}, {false, false}}, shell::kNoIndex},
  };
  for (const Case& c : cases) {
    graphics.adapters.clear();
    os.monitors.clear();
    Configure("m.scr /c", int(c.halSoftware.size()));
    Make();
    saver->Startup();
    // The flags are overwritten after Startup, because enumeration sets them from the fake
    // adapters.
    for (size_t i = 0; i < c.halSoftware.size(); ++i) {
      saver->Adapter(uint32_t(i))->hasCompatibleHal = c.halSoftware[i].first;
      saver->Adapter(uint32_t(i))->hasCompatibleSoftware = c.halSoftware[i].second;
    }
    // 77 is no valid result here, so the last case proves that a failed search also writes
    // kNoIndex.
    uint32_t best = 77;
    EXPECT_EQ(saver->PickBestAdapter(&best), c.want != shell::kNoIndex);
    EXPECT_EQ(best, c.want);
  }
}

}  // namespace
}  // namespace shelltest
