// The whole scene built from the embedded assets on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/run_state.h"
#include "app/scene_units.h"
#include "assets/asset_table.h"
#include "assets/resource_store.h"
#include "core/crt_rand.h"
#include "core/hresult.h"
#include "scene/scene.h"
#include "tests/fakes/recording_device.h"

namespace {

using scene::Scene;

// Handed out as a function pointer wherever a build takes its seed, so repeated builds start from
// the same number and differ only in the settings a test varies.
uint32_t FixedSeed() { return 1234; }

// The default speed is the factor app::SpeedFactor gives for setting 5, so a test that passes
// brightness alone gets a mid-range speed.
scene::SceneSetupParams Params(gfx::Device* device, int brightness, float speed = 1.1666667f) {
  scene::SceneSetupParams p;
  p.device = device;
  p.backBuffer.Width = 640;
  p.backBuffer.Height = 480;
  p.brightness = brightness;
  p.speedFactor = speed;
  p.viewKind = scene::ViewKind::Center;
  return p;
}

class SceneBuild : public ::testing::Test {
 protected:
  fakes::RecordingDevice device{640, 480};
  // The seed function has to be in place before the first BuildScene. As a fixture member the
  // scope covers the whole test body, and it ends before the device does because members are
  // destroyed in reverse order.
  app::RunStateScope run_{[](app::RunState& s) { s.buildSeed = &FixedSeed; }};
};

// Compares identity and order, not contents: both sides become plain addresses, so a missing,
// doubled or moved entry fails. Converting to void pointers also lets lists of different node
// types share this helper, provided the pointer kept in the list has the same address as the
// member itself.
template <typename List, typename... Nodes>
void ExpectList(const List& list, Nodes*... expected) {
  std::vector<const void*> want{static_cast<const void*>(expected)...};
  std::vector<const void*> got(list.begin(), list.end());
  EXPECT_EQ(got, want);
}

// Spells out the complete result of a single build. Calling it after a rebuild therefore catches
// entries left over from the earlier build as well as entries that were lost.
void ExpectListsOfOneBuild(Scene& s) {
  ExpectList(s.StaticList, &s.seabed, &s.skeleton, &s.rocks, &s.chest, &s.wreck);
  ExpectList(s.FishList, &s.fish1, &s.fish2, &s.fish3);
  ExpectList(s.SharkList, &s.shark1, &s.shark2);
  ExpectList(s.SharkCausticList, &s.shark1, &s.shark2);
  // The loop below indexes up to 7, so a wrong size must stop here. ASSERT returns from this
  // helper only; the calling test carries on with its next statement.
  ASSERT_EQ(s.ShaftList.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.ShaftList[i], &s.shafts[i]);
  // The root's children come in list order: five statics, three fish, two sharks, ten in all. The
  // shafts are not among them, so a shaft attached to the root would fail the comparison.
  std::vector<const void*> children(s.root.children.begin(), s.root.children.end());
  std::vector<const void*> want{&s.seabed, &s.skeleton, &s.rocks, &s.chest, &s.wreck,
                                &s.fish1,  &s.fish2,    &s.fish3,    &s.shark1,    &s.shark2};
  EXPECT_EQ(children, want);
}

TEST_F(SceneBuild, DrawListsHoldEachMemberOnceAfterOneAndTwoBuilds) {
  Scene s;
  s.BuildScene(Params(&device, 5));
  ExpectListsOfOneBuild(s);
  EXPECT_TRUE(s.extraPasses);

  s.ReleaseSceneLists();
  EXPECT_TRUE(s.StaticList.empty() && s.ShaftList.empty());
  // The second build uses the same Scene with brightness 1 instead of 5, which must switch
  // extraPasses off again. A flag that was only ever set, and not recomputed by each build, would
  // pass the first half and fail here.
  s.BuildScene(Params(&device, 1));
  ExpectListsOfOneBuild(s);
  EXPECT_FALSE(s.extraPasses);
}

TEST_F(SceneBuild, EveryObjectGetsItsAssets) {
  Scene s;
  s.BuildScene(Params(&device, 5));
  // Triangle counts are written as index count over three, so the seabed's 8490 indices give 2830
  // triangles. The five vertex counts all differ, which is what exposes a mesh loaded into the
  // wrong node.
  struct Expect {
    const char* name;
    uint32_t vertices, triangles;
    const scene::MeshNode* node;
  } meshes[] = {
      {"seabed", 1490, 8490 / 3, &s.seabed}, {"rocks", 1024, 4905 / 3, &s.rocks},
      {"skeleton", 10318, 37107 / 3, &s.skeleton}, {"chest", 48, 108 / 3, &s.chest},
      {"wreck", 6505, 9843 / 3, &s.wreck},
  };
  for (auto& m : meshes) {
    SCOPED_TRACE(m.name);
    EXPECT_NE(m.node->vertices.buffer, nullptr);
    EXPECT_NE(m.node->texture, nullptr);
    // Each object's own mesh, not another's.
    EXPECT_EQ(m.node->vertices.vertexCount, m.vertices);
    EXPECT_EQ(m.node->indices.triangleCount, m.triangles);
  }
  EXPECT_NE(s.fish1.texture, nullptr);
  EXPECT_EQ(s.fish1.frames[0].buffer, s.fish3.frames[0].buffer);  // copies share
  // Pose 4 is pose 0 again, so blending from pose 3 to the one after it closes the swimming loop
  // without a special case.
  EXPECT_EQ(s.shark1.poses[4].buffer, s.shark1.poses[0].buffer);
  EXPECT_EQ(s.shafts[0].texture, s.shafts[7].texture);             // through the cache
  // Both pointers are asserted in turn because the level count below goes through them.
  ASSERT_NE(s.environmentCube, nullptr);
  ASSERT_NE(s.environmentCube->cube, nullptr);
  EXPECT_EQ(s.environmentCube->cube->GetLevelCount(), 8u);  // 128 -> 1
  EXPECT_EQ(s.plantField.count, 115u);
  for (int i = 0; i < 32; ++i) EXPECT_NE(s.renderer->causticFrames[i], nullptr);
}

// Builds a scene through an asset source that notes the pictures requested, then compares that set
// with ScenePictureJobs in both directions. A picture added to the build must also be added to the
// prefetch list, and one dropped must leave it.
TEST_F(SceneBuild, ThePrefetchListsEveryPictureTheBuildAsksForAndNoOther) {
  // The program's own assets, with the pictures asked for.
  class AskedPictures : public assets::AssetSource {
   public:
    // Passes each request on to the embedded assets unchanged, so the build behaves as usual. Only
    // ids of the five picture kinds are noted; meshes and other assets would otherwise show up as
    // missing from the prefetch list.
    assets::AssetBytes Find(uint16_t id) override {
      using K = assets::AssetKind;
      const K kind = assets::FindAssetRun(id)->kind;
      for (K picture : {K::JpegBaseline, K::JpegProgressive, K::Tga, K::Bmp, K::DdsDxt3})
        if (kind == picture) ids.insert(id);
      return assets::EmbeddedAssetSource().Find(id);
    }
    // A set, because the build may ask for the same picture more than once and that is no error
    // here.
    std::set<uint16_t> ids;
  } asked;
  // The source is installed by address and lives on this test's stack, so it must be taken out
  // before the test ends. The inner block destroys the scene while the source is still installed.
  assets::SetAssetSource(&asked);
  {
    Scene s;
    s.BuildScene(Params(&device, 5));
  }
  assets::SetAssetSource(nullptr);
  std::set<uint16_t> listed;
  // insert reports false for an id already present, which is how a picture listed twice is
  // noticed.
  for (const assets::PictureJob& job : scene::ScenePictureJobs())
    EXPECT_TRUE(listed.insert(job.id).second) << job.id << " listed twice";
  for (uint16_t id : asked.ids) EXPECT_EQ(listed.count(id), 1u) << id << " is asked for but not prefetched";
  for (uint16_t id : listed) EXPECT_EQ(asked.ids.count(id), 1u) << id << " is prefetched but never asked for";
}

// The expected factors follow (setting + 2) / 6, and the water runs at 9/7 of the factor. Setting
// 5 gives 7 / 6 = 1.1666667 and then 1.5; setting 4 gives exactly 1. Level and far edge must stay
// the same at all three speeds.
TEST_F(SceneBuild, WaterSpeedFollowsTheSpeedSetting) {
  struct Case {
    int setting;
    float factor, animationSpeed;
  } cases[] = {{1, 0.5f, 0.6428571f}, {5, 1.1666667f, 1.5f}, {9, 1.8333334f, 2.3571427f}};
  Scene s;
  for (auto& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(app::SpeedFactor(c.setting), c.factor);
    s.BuildScene(Params(&device, 5, app::SpeedFactor(c.setting)));
    EXPECT_FLOAT_EQ(s.water->animationSpeed, c.animationSpeed);
    EXPECT_EQ(s.water->level, 10.0f);
    EXPECT_EQ(s.water->farEdge, 0.82f);
  }
  EXPECT_EQ(app::SpeedFactor(4), 1.0f);
}

TEST_F(SceneBuild, NothingLeaksAfterDestructionOrAHundredRebuilds) {
  {
    Scene s;
    for (int i = 0; i < 100; ++i) {
      s.ReleaseSceneLists();
      // Brightness cycles through 1 to 9. Frames are drawn at i = 0, 10, 20 and so on, which lands
      // on brightness 1, 2, 3 up to 9 and then 1 again, so each brightness is drawn at least once.
      s.BuildScene(Params(&device, 1 + i % 9));
      if (i % 10 == 0) {
        const scene::FrameContext frame = s.FrameAt(&device, float(i));
        s.UpdateScene(frame);
        if (s.BeginSceneFrame(frame)) {
          s.DrawScene();
          s.EndSceneFrame(frame);
        }
      }
    }
    // What the last frame left bound is let go first, so that the count reflects the objects the
    // scene itself keeps alive.
    device.ReleaseBindings();
    // One build's worth of objects is alive while the scene exists.
    int afterOneBuildLive = device.LiveObjects();
    EXPECT_GT(afterOneBuildLive, 0);
    // The bound is loose on purpose of the count, not exact: two objects left behind per rebuild
    // would add 198 over the 99 rebuilds and go well past it.
    EXPECT_LT(afterOneBuildLive, 120);
  }
  device.ReleaseBindings();
  // The lambda runs only when the check fails, and then names the kinds of object still alive with
  // their counts.
  EXPECT_EQ(device.LiveObjects(), 0) << [&] {
    std::string s;
    for (auto& [k, n] : device.LiveByKind()) s += k + "=" + std::to_string(n) + " ";
    return s;
  }();
}

TEST_F(SceneBuild, AFrameDrawsEveryPassAndAFailedBeginSceneStillAdvances) {
  Scene s;
  s.BuildScene(Params(&device, 5));
  // Drops the calls made by the build, so that the first recorded call can be BeginScene and the
  // draws counted below belong to this frame alone.
  device.ClearCalls();
  const scene::FrameContext frame = s.FrameAt(&device, 3.0f);
  s.UpdateScene(frame);
  ASSERT_TRUE(s.BeginSceneFrame(frame));
  s.DrawScene();
  s.EndSceneFrame(frame);
  auto names = device.CallNames();
  EXPECT_EQ(names.front(), "BeginScene");
  EXPECT_EQ(names.back(), "EndScene");
  // Background: two quads; water: one grid; five statics twice (lit and
  // caustic), three fish, two sharks twice, the plant field, eight shafts.
  size_t draws = std::count(names.begin(), names.end(), "DrawIndexedPrimitive") +
                 std::count(names.begin(), names.end(), "DrawPrimitive");
  // The sum is 29, with the terms in the order of the passes. Adding an object or a pass means
  // changing the matching term.
  EXPECT_EQ(draws, 2u + 1u + 5u + 3u + 2u + 5u + 2u + 1u + 8u);

  device.ClearCalls();
  // With BeginScene failing, the log must hold that single call: no draw and no EndScene may
  // follow it.
  device.beginSceneResult = E_FAIL;
  const scene::FrameContext later = s.FrameAt(&device, 4.0f);
  s.UpdateScene(later);
  EXPECT_FALSE(s.BeginSceneFrame(later));
  EXPECT_EQ(device.CallNames(), std::vector<std::string>{"BeginScene"});
  // UpdateCamera derives the eye from the time it is given, so moving a copy to time 4 leaves it
  // in place if the scene is already there. A camera still at time 3 would differ from its copy.
  scene::Camera at4 = s.camera;
  at4.UpdateCamera(4.0f);
  EXPECT_EQ(s.camera.eye.x, at4.eye.x);
  EXPECT_EQ(s.camera.eye.z, at4.eye.z);
}

// Anything but two units gets the center view. With two, a monitor whose left edge is 0 takes the
// left half and another position the right; the same flag swaps them, so 0 becomes Right and -1280
// becomes Left.
TEST(ViewKind, FollowsUnitsMonitorsAndAllScreensSame) {
  using scene::ViewKind;
  struct Case {
    int units;
    int32_t left;
    bool same;
    ViewKind expected;
  } cases[] = {
      {1, 0, false, ViewKind::Center},  {2, 0, false, ViewKind::Left},
      {2, 1024, false, ViewKind::Right}, {2, 0, true, ViewKind::Right},
      {2, -1280, true, ViewKind::Left}, {3, 0, false, ViewKind::Center},
  };
  for (auto& c : cases) EXPECT_EQ(app::ViewKindOf(c.units, c.left, c.same), c.expected);
}

TEST(SceneUnits, DrawFrameScalesAppTimeBySpeed) {
  // This test has no fixture to undo its changes, so it sets the seed source itself and clears it
  // at the end.
  scene::SetBuildSeedSource(&FixedSeed);
  fakes::RecordingDevice device{800, 600};
  app::SceneUnits units;
  // The unit is selected first because the device calls and CurrentScene work on the selected one.
  units.OnUnitSelected(0);
  gfx::SurfaceDesc bb;
  bb.Width = 800;
  bb.Height = 600;
  ASSERT_EQ(units.OnDeviceReset(&device, bb, 5, 1, scene::ViewKind::Center), S_OK);
  units.DrawFrame(&device, 10.0f);
  // The camera swayed to scene time 5 (speed 1: half the application time).
  scene::Camera at5 = units.CurrentScene()->camera;
  at5.UpdateCamera(5.0f);
  EXPECT_EQ(units.CurrentScene()->camera.eye.x, at5.eye.x);
  EXPECT_EQ(units.CurrentScene()->camera.eye.z, at5.eye.z);
  // Losing the device empties the draw lists, yet the unit's scene object stays reachable through
  // CurrentScene.
  units.OnDeviceLost(&device);
  EXPECT_TRUE(units.CurrentScene()->StaticList.empty());
  scene::SetBuildSeedSource(nullptr);
}

// Two units drawn in one frame, the halves of a panorama: each draw goes to
// its own unit's device only, and each unit's nodes are seen by its own
// camera at the frame's time, not by the unit drawn before it.
TEST(SceneUnits, TwoUnitsInOneFrameEachDrawWithTheirOwnDeviceAndCamera) {
  const app::RunStateScope run([](app::RunState& s) {
    s.buildSeed = &FixedSeed;
    // A fixed sway offset keeps both cameras independent of the random generator.
    s.swayOffset = 12.0f;
  });
  fakes::RecordingDevice left{800, 600}, right{800, 600};
  fakes::RecordingDevice* devices[2] = {&left, &right};
  const scene::ViewKind views[2] = {scene::ViewKind::Left, scene::ViewKind::Right};
  app::SceneUnits units;
  gfx::SurfaceDesc bb;
  bb.Width = 800;
  bb.Height = 600;
  for (int u = 0; u < 2; ++u) {
    units.OnUnitSelected(u);
    ASSERT_EQ(units.OnDeviceReset(devices[u], bb, 5, 4, views[u]), S_OK);
  }
  // The second, later frame catches a unit that keeps the camera state of its first one.
  for (float appTime : {2.0f, 7.5f}) {
    SCOPED_TRACE(appTime);
    for (int u = 0; u < 2; ++u) {
      // Both logs are cleared before each draw, so a single stray call on the other unit's device
      // is enough to fail.
      left.ClearCalls();
      right.ClearCalls();
      units.OnUnitSelected(u);
      units.DrawFrame(devices[u], appTime);
      EXPECT_FALSE(devices[u]->Calls().empty());
      EXPECT_TRUE(devices[1 - u]->Calls().empty()) << devices[1 - u]->Calls().front().Text();

      const scene::Scene& s = units.SceneAt(u);
      scene::Camera expected = s.camera;
      expected.UpdateCamera(appTime);  // "Dorodur Speed" 4: scene time is application time
      EXPECT_EQ(s.camera.eye.x, expected.eye.x);
      EXPECT_EQ(s.camera.eye.z, expected.eye.z);
      // A shark's draw carries this unit's view and projection.
      const core::Matrix wvp = core::Transpose(
          core::Multiply(core::Multiply(s.shark1.world, s.camera.view), s.camera.projection));
      const auto& draws = devices[u]->Draws();
      const bool found = std::any_of(draws.begin(), draws.end(), [&](const fakes::DrawRecord& d) {
        return std::equal(&wvp.m[0][0], &wvp.m[0][0] + 16, &d.constants[4 * 4]);
      });
      EXPECT_TRUE(found) << "unit " << u;
    }
  }
  // The halves differ, so a unit drawn with the other's camera would show.
  EXPECT_NE(units.SceneAt(0).camera.projection(2, 0), units.SceneAt(1).camera.projection(2, 0));
  // Each unit is selected again before its loss is reported, pairing it with the device it was
  // reset with.
  for (int u = 0; u < 2; ++u) {
    units.OnUnitSelected(u);
    units.OnDeviceLost(devices[u]);
  }
}

}  // namespace
