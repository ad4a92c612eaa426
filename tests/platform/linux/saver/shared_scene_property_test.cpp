// The shared scene record on a real X server (skipped without one): two
// instances agree on one record, the last one out clears it, one that
// crashed is dropped by the next to join, and text that is not our record
// is replaced.
#include "platform/linux/xscreensaver/shared_scene_property.h"

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

// The fixture reads and writes the root window's property through an X connection of its own, so a
// test checks what the server holds rather than what an instance believes.
class SharedSceneOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = XOpenDisplay(nullptr);
    if (!d_) GTEST_SKIP() << "no X display";
    atom_ = XInternAtom(d_, "_MAREVIA_SHARED_SCENE", False);
    XDeleteProperty(d_, DefaultRootWindow(d_), atom_);
    // Xlib buffers requests: without this round trip an instance on another connection could join
    // before the delete reached the server and find an old record.
    XSync(d_, False);
  }
  // This also runs after SetUp has skipped the test, when there is no connection to close.
  void TearDown() override {
    if (!d_) return;
    XDeleteProperty(d_, DefaultRootWindow(d_), atom_);
    XCloseDisplay(d_);
  }
  // Empty when the property is absent or its text does not parse. The property's type is accepted
  // whatever it is, so a test that cares about the type can't rely on this.
  std::optional<app::SharedScene> Stored() {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<app::SharedScene> out;
    if (XGetWindowProperty(d_, DefaultRootWindow(d_), atom_, 0, 1 << 20, False, AnyPropertyType,
                           &type, &format, &n, &after, &data) == Success &&
        data) {
      app::SharedScene s;
      if (app::ParseSharedScene(std::string(reinterpret_cast<char*>(data), n), &s)) out = s;
    }
    if (data) XFree(data);
    return out;
  }
  // Format 8 stores plain bytes, and the sync puts them in place before a Join on another
  // connection looks.
  void Put(Atom type, const std::string& bytes) {
    XChangeProperty(d_, DefaultRootWindow(d_), atom_, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    XSync(d_, False);
  }
  // Searches the root's direct children instead of asking about the id itself: a request on a
  // destroyed window raises BadWindow, and Xlib's default error handler ends the process.
  bool WindowExists(uint32_t id) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    bool found = false;
    if (XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &n))
      for (unsigned int i = 0; i < n; ++i) found = found || children[i] == id;
    if (children) XFree(children);
    return found;
  }
  Display* d_ = nullptr;
  Atom atom_ = None;
};

TEST_F(SharedSceneOnX, InstancesShareOneRecordAndTheLastOutClearsIt) {
  {
    linuxos::SharedSceneProperty first, second;
    ASSERT_TRUE(first.Join(nullptr));
    ASSERT_TRUE(second.Join(nullptr));
    EXPECT_EQ(second.Scene().originNs, first.Scene().originNs);
    EXPECT_EQ(second.Scene().seed, first.Scene().seed);
    EXPECT_EQ(second.Scene().swayOffset, first.Scene().swayOffset);
    // The two clocks are read one after the other, so they agree only to within the time between
    // the calls.
    EXPECT_NEAR(second.Seconds(), first.Seconds(), 0.05);
    std::optional<app::SharedScene> s = Stored();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->members.size(), 2u);
    EXPECT_EQ(s->originNs, first.Scene().originNs);
    {
      linuxos::SharedSceneProperty third;
      ASSERT_TRUE(third.Join(nullptr));
      EXPECT_EQ(Stored()->members.size(), 3u);
    }
    // The third has left at the brace above: its entry alone must go, with the other two unchanged
    // and in the same order.
    EXPECT_EQ(Stored()->members, s->members);
  }
  EXPECT_FALSE(Stored());
}

TEST_F(SharedSceneOnX, ACrashedInstanceIsDroppedByTheNextToJoin) {
  // The child joins through an instance of its own and is killed, so no destructor runs. The
  // property belongs to the root window, so it outlives the child's connection.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    linuxos::SharedSceneProperty p;
    p.Join(nullptr);
    raise(SIGKILL);  // no leaving: the record keeps its entry
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::optional<app::SharedScene> left = Stored();
  ASSERT_TRUE(left);
  ASSERT_EQ(left->members.size(), 1u);
  // The server destroys the token with the connection, once it sees it closed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Joining while the token window still exists would make the dead entry look alive, so the test
  // waits for the server to drop it.
  while (WindowExists(left->members[0])) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the crashed token stays";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  linuxos::SharedSceneProperty next;
  ASSERT_TRUE(next.Join(nullptr));
  EXPECT_NE(next.Scene().originNs, left->originNs);  // a clock of its own
  // Only the new one (the server may give it the crashed one's id again).
  EXPECT_EQ(Stored()->members.size(), 1u);
}

TEST_F(SharedSceneOnX, WhatIsNotOurRecordIsReplaced) {
  // A well-formed record for this boot with 5 as its origin: in the second case only the
  // property's type is wrong. An instance that adopted it would show originNs 5, which the loop
  // rules out.
  const std::string record =
      app::FormatSharedScene(app::FreshSharedScene(linuxos::BootId(), 5, 6));
  struct Case {
    const char* what;
    Atom type;
    std::string bytes;
  } cases[] = {
      {"junk", XA_STRING, "junk"},
      {"another type", XA_CARDINAL, record},
      {"longer than any record", XA_STRING, std::string(20000, 'x')},
  };
  for (const Case& c : cases) {
    Put(c.type, c.bytes);
    linuxos::SharedSceneProperty p;
    ASSERT_TRUE(p.Join(nullptr)) << c.what;
    EXPECT_NE(p.Scene().originNs, 5) << c.what;
    std::optional<app::SharedScene> s = Stored();
    ASSERT_TRUE(s) << c.what;
    EXPECT_EQ(s->members.size(), 1u) << c.what;
  }
}

}  // namespace
