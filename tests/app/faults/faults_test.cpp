// Faults injected into the scene's set-up: every creation call of one build
// and frame failing in turn, every asset missing in turn, and storms of
// device resets and rebuilds. No crash, no leak, and the frame draws what it
// can: a failed texture leaves its object untextured, a failed buffer leaves
// it out, and nothing is drawn from a buffer that does not exist.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

#include "app/run_state.h"
#include "app/scene_units.h"
#include "assets/resource_store.h"
#include "core/clock.h"
#include "core/crt_rand.h"
#include "render/water_surface.h"
#include "tests/fakes/installed_asset_source.h"
#include "tests/fakes/recording_device.h"

namespace {

uint32_t FixedSeed() { return 4321; }

// One unit as the saver runs it, on a virtual clock.
class Saver {
 public:
  explicit Saver(gfx::Device* device) : device_(device) {
    units_ = std::make_unique<app::SceneUnits>();
    units_->OnUnitSelected(0);
  }
  ~Saver() {
    units_->OnDeviceLost(device_);
    units_.reset();
  }
  HRESULT Build() {
    gfx::SurfaceDesc bb;
    bb.Width = 320;
    bb.Height = 240;
    return units_->OnDeviceReset(device_, bb, 5, 5, scene::ViewKind::Center);
  }
  void Frame() {
    clock_.AdvanceMs(10);
    time_ += 0.01f;
    units_->DrawFrame(device_, time_);
  }
  // A frame at a given moment, the clock left where it is.
  void FrameAt(float t) { units_->DrawFrame(device_, t); }
  // The device is about to be reset.
  void Lost() { units_->OnDeviceLost(device_); }

 private:
  gfx::Device* device_;
  core::VirtualClock clock_;
  // Its clock and seeds for the object's lifetime.
  app::RunStateScope run_{[this](app::RunState& s) {
    s.clock = &clock_;
    s.buildSeed = &FixedSeed;
    s.randState = 1;
  }};
  std::unique_ptr<app::SceneUnits> units_;
  float time_ = 0;
};

struct FrameSummary {
  size_t draws = 0;
  size_t textured = 0;
};

// Draws of the last frame, and a check that none of them reads a stream or
// index buffer that is not bound.
FrameSummary Summarize(const fakes::RecordingDevice& device, const std::string& label) {
  FrameSummary s;
  const auto& calls = device.Calls();
  for (const fakes::DrawRecord& d : device.Draws()) {
    const fakes::Call& call = calls[d.callIndex];
    if (call.args.back() == 0) continue;  // no primitives: reads nothing
    ++s.draws;
    if (d.texture0) ++s.textured;
    EXPECT_NE(d.streams[0], 0u) << label << ": a draw without its vertex buffer";
    if (call.name == "DrawIndexedPrimitive") {
      EXPECT_NE(d.indices, 0u) << label << ": an indexed draw without its index buffer";
    }
  }
  return s;
}

TEST(Faults, EachCreationCallOfABuildAndAFrameFailingInTurn) {
  uint64_t calls = 0;
  FrameSummary clean;
  {
    fakes::RecordingDevice device(320, 240);
    Saver saver(&device);
    ASSERT_EQ(saver.Build(), S_OK);
    saver.Frame();
    device.ClearCalls();
    saver.Frame();
    clean = Summarize(device, "clean");
    calls = device.CreationCalls();
  }
  ASSERT_GT(calls, 50u);
  ASSERT_GT(clean.draws, 10u);
  for (uint64_t n = 1; n <= calls; ++n) {
    const std::string label = "call " + std::to_string(n);
    fakes::RecordingDevice device(320, 240);
    device.FailCreationNumber(n);
    {
      Saver saver(&device);
      saver.Build();  // a device failure is not out of memory: the build goes on
      saver.Frame();
      device.ClearCalls();
      saver.Frame();
      const FrameSummary s = Summarize(device, label);
      // One failed object at most drops out of the picture or loses its texture.
      EXPECT_GE(s.draws + 8, clean.draws) << label;
      EXPECT_LE(s.draws, clean.draws) << label;
    }
    device.ReleaseBindings();
    EXPECT_EQ(device.LiveObjects(), 0) << label;
    if (HasFailure()) break;
  }
}

// The embedded assets, with one id answered with nothing.
class AllButOne : public fakes::InstalledAssetSource {
 public:
  explicit AllButOne(uint16_t missing) : missing_(missing) {}
  assets::AssetBytes Find(uint16_t id) override {
    if (id == missing_) return {};
    seen.insert(id);
    return assets::EmbeddedAssetSource().Find(id);
  }
  std::set<uint16_t> seen;

 private:
  uint16_t missing_;
};

TEST(Faults, EachAssetMissingInTurn) {
  std::set<uint16_t> ids;
  size_t cleanDraws = 0;
  {
    fakes::RecordingDevice device(320, 240);
    AllButOne all(0);
    Saver saver(&device);
    ASSERT_EQ(saver.Build(), S_OK);
    saver.Frame();
    cleanDraws = device.Draws().size();
    ids = all.seen;
  }
  ASSERT_GT(ids.size(), 40u);
  for (uint16_t id : ids) {
    const std::string label = "asset " + std::to_string(id);
    fakes::RecordingDevice device(320, 240);
    {
      AllButOne source(id);
      Saver saver(&device);
      EXPECT_EQ(saver.Build(), S_OK) << label;
      saver.Frame();
      const FrameSummary s = Summarize(device, label);
      EXPECT_GE(s.draws + 8, cleanDraws) << label;
    }
    device.ReleaseBindings();
    EXPECT_EQ(device.LiveObjects(), 0) << label;
  }
}

// Resets (the scene's lists and dynamic buffer go, the rest stays) and
// rebuilds (everything made again) in any order: the live objects, vertex
// programs included, stay what one built scene holds.
TEST(Faults, ResetAndRebuildStormsLeaveNothingBehind) {
  const int cycles = std::getenv("MAREVIA_STORM_CYCLES") ? std::atoi(std::getenv("MAREVIA_STORM_CYCLES")) : 1000;
  fakes::RecordingDevice device(320, 240);
  {
    Saver saver(&device);
    ASSERT_EQ(saver.Build(), S_OK);
    saver.Frame();
    device.ReleaseBindings();
    const int built = device.LiveObjects();
    EXPECT_EQ(device.LiveShaders(), 7);
    for (int i = 0; i < cycles; ++i) {
      saver.Lost();
      ASSERT_EQ(saver.Build(), S_OK);
      saver.Frame();
      device.ClearCalls();
      device.ReleaseBindings();
      ASSERT_EQ(device.LiveObjects(), built) << "cycle " << i;
      ASSERT_EQ(device.LiveShaders(), 7) << "cycle " << i;
    }
  }
  device.ReleaseBindings();
  EXPECT_EQ(device.LiveObjects(), 0);
  EXPECT_EQ(device.LiveShaders(), 0);
}

// On a device whose reset deletes the programs and reuses their handles,
// the renderer of the old build must not delete the new build's programs:
// every program drawn with after a reset and rebuild is alive.
TEST(Faults, ProgramsDrawnAfterAResetAndRebuildAreAlive) {
  fakes::RecordingDevice device(320, 240);
  device.SetResetDeletesShaders(true);
  {
    Saver saver(&device);
    ASSERT_EQ(saver.Build(), S_OK);
    for (int cycle = 0; cycle < 3; ++cycle) {
      saver.Lost();
      gfx::PresentParameters params;
      params.BackBufferWidth = 320;
      params.BackBufferHeight = 240;
      device.Reset(&params);
      ASSERT_EQ(saver.Build(), S_OK);
      device.ClearCalls();
      saver.Frame();
      size_t programDraws = 0;
      for (const fakes::DrawRecord& d : device.Draws()) {
        if (!(d.shader & 1)) continue;  // an FVF code
        ++programDraws;
        const fakes::ShaderRecord* shader = device.Shader(d.shader);
        ASSERT_TRUE(shader && !shader->deleted) << "cycle " << cycle << ": program " << d.shader;
      }
      EXPECT_GT(programDraws, 5u);
      EXPECT_EQ(device.LiveShaders(), 7);
    }
  }
  EXPECT_EQ(device.LiveShaders(), 0);
}

// What a frame hands the device, draw by draw, without the serials that
// change with every build: the call, the program's tokens or the FVF code,
// the contents of streams and texture, the constants, the states in force
// and the lights that light it.
std::vector<std::string> FrameSignature(const fakes::RecordingDevice& device) {
  std::vector<std::string> out;
  for (const fakes::DrawRecord& d : device.Draws()) {
    std::string s = device.Calls()[d.callIndex].Text();
    char buf[160];
    uint64_t program = d.shader;
    if (const fakes::ShaderRecord* shader = device.Shader(d.shader)) {
      program = 1469598103934665603ull;
      for (uint32_t token : shader->function) program = (program ^ token) * 1099511628211ull;
    }
    std::snprintf(buf, sizeof buf, " program %llx state %llx texture %llx lit %x",
                  (unsigned long long)program, (unsigned long long)d.stateHash,
                  (unsigned long long)d.texture0Hash, d.litLights);
    s += buf;
    for (int i = 0; i < 4; ++i) {
      std::snprintf(buf, sizeof buf, " stream%d %u/%llx", i, d.strides[i],
                    (unsigned long long)d.streamHashes[i]);
      s += buf;
    }
    s += d.indices ? " indexed" : "";
    for (float c : d.constants) s += " " + std::to_string(c);
    out.push_back(std::move(s));
  }
  return out;
}

// The same moment drawn after every reset and rebuild is the frame of the
// first build on a fresh device: a reset returns every state to its default,
// so whatever the scene relies on it must set again, and whatever it leaves
// on the device before the reset must not change a later frame. On a device
// like Wine 8's, a light left enabled at each reset uses up a light slot,
// and from the ninth build on the water is drawn unlit.
TEST(Faults, FramesAfterResetsAreTheFrameOfAFreshBuild) {
  struct Case {
    const char* label;
    bool resetKeepsLightSlots, resetDeletesShaders;
  };
  const Case cases[] = {
      {"Direct3D 8", false, false},
      {"Wine 8's Direct3D 8", true, false},
      {"OpenGL back-end", false, true},
  };
  for (const Case& c : cases) {
    fakes::RecordingDevice device(320, 240);
    device.SetHashStreams(true);
    device.SetResetKeepsLightSlots(c.resetKeepsLightSlots);
    device.SetResetDeletesShaders(c.resetDeletesShaders);
    // The water's step is shared by the process; at rest it stays at rest.
    render::SetWaterSmoothedStep(0);
    {
      Saver saver(&device);
      ASSERT_EQ(saver.Build(), S_OK) << c.label;
      saver.FrameAt(1.0f);
      const std::vector<std::string> fresh = FrameSignature(device);
      ASSERT_GT(fresh.size(), 10u) << c.label;
      for (int cycle = 1; cycle <= 12; ++cycle) {
        saver.Lost();
        gfx::PresentParameters params;
        params.BackBufferWidth = 320;
        params.BackBufferHeight = 240;
        ASSERT_EQ(device.Reset(&params), S_OK);
        ASSERT_EQ(saver.Build(), S_OK);
        device.ClearCalls();
        saver.FrameAt(1.0f);
        const std::vector<std::string> frame = FrameSignature(device);
        ASSERT_EQ(frame.size(), fresh.size()) << c.label << ", cycle " << cycle;
        for (size_t i = 0; i < frame.size(); ++i)
          ASSERT_EQ(frame[i].substr(0, 400), fresh[i].substr(0, 400))
              << c.label << ", cycle " << cycle << ", draw " << i;
        for (size_t i = 0; i < frame.size(); ++i)
          ASSERT_EQ(frame[i], fresh[i]) << c.label << ", cycle " << cycle << ", draw " << i;
      }
    }
    device.ReleaseBindings();
    EXPECT_EQ(device.LiveObjects(), 0) << c.label;
  }
  render::SetWaterSmoothedStep(0);
}

}  // namespace
