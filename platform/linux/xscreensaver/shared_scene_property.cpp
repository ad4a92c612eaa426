/*
 * Keeps one scene record and each instance's frame stride in X properties. Join opens a connection
 * of its own, makes the token window, then reads, updates and rewrites the record on the root
 * window. Seconds derives the shared clock from the scene, boot id and start time that Join
 * stored, so Join comes first. AgreeStride publishes this instance's stride on its token and reads
 * those of the other members. The destructor takes the token out of the record before closing the
 * connection.
 */
#include "platform/linux/xscreensaver/shared_scene_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>

namespace linuxos {
namespace {

constexpr char kAtomName[] = "_MAREVIA_SHARED_SCENE";
constexpr char kStrideAtomName[] = "_MAREVIA_FRAME_STRIDE";  // on each token
constexpr long kMaxPropertyLongs = 4096;  // 16 KiB: far more than a record

std::optional<std::string> ReadRecord(Display* d, Atom atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A missing property also answers Success, but with type None, so it fails the type check below
  // and gives nullopt.
  if (XGetWindowProperty(d, DefaultRootWindow(d), atom, 0, kMaxPropertyLongs, False, XA_STRING,
                         &type, &format, &count, &after, &data) != Success)
    return std::nullopt;
  std::optional<std::string> out;
  // Anything else under our name (another type, a cut-off value) is no record.
  if (data && type == XA_STRING && format == 8 && after == 0)
    out = std::string(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return out;
}

void WriteRecord(Display* d, Atom atom, const std::optional<app::SharedScene>& scene) {
  // No scene means no members are left, so the property goes instead of staying behind empty.
  if (!scene) {
    XDeleteProperty(d, DefaultRootWindow(d), atom);
    return;
  }
  const std::string text = app::FormatSharedScene(*scene);
  XChangeProperty(d, DefaultRootWindow(d), atom, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

// The root's children: every live token is one of them.
std::set<uint32_t> RootChildren(Display* d) {
  std::set<uint32_t> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
    for (unsigned int i = 0; i < n; ++i) out.insert(uint32_t(children[i]));
  if (children) XFree(children);
  return out;
}

}  // namespace

std::string BootId() {
  std::ifstream f("/proc/sys/kernel/random/boot_id");
  std::string id;
  if (!std::getline(f, id) || id.empty() || id.size() > 64 ||
      id.find(' ') != std::string::npos)
    return "unknown";
  return id;
}

int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool SharedSceneProperty::Join(const char* displayName) {
  // A repeated call keeps the first connection and token, so an instance enters the record once.
  if (display_) return true;
  display_ = XOpenDisplay(displayName);
  if (!display_) return false;
  Display* d = display_;
  atom_ = XInternAtom(d, kAtomName, False);
  strideAtom_ = XInternAtom(d, kStrideAtomName, False);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  // Created before the tree is queried, so this token already counts among the live children.
  token_ = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly,
                         CopyFromParent, CWOverrideRedirect, &a);
  boot_ = BootId();
  startNs_ = MonotonicNs();
  const app::SharedScene fresh =
      app::FreshSharedScene(boot_, startNs_, uint32_t(std::time(nullptr)));
  // The grab spans the reading, the liveness check and the writing. Without it two instances could
  // read the same old record and the later write would drop the earlier member.
  XGrabServer(d);
  const std::set<uint32_t> live = RootChildren(d);
  scene_ = app::JoinSharedScene(
      ReadRecord(d, Atom(atom_)), [&](uint32_t m) { return live.count(m) > 0; }, fresh,
      uint32_t(token_));
  WriteRecord(d, Atom(atom_), scene_);
  XUngrabServer(d);
  // Pushes the ungrab out of Xlib's buffer; left there, the server would stay grabbed and other
  // clients would stall.
  XSync(d, False);
  return true;
}

double SharedSceneProperty::Seconds() const {
  return app::SharedSceneSeconds(scene_, boot_, startNs_, MonotonicNs());
}

// The stride a token asks for; 0 when it has none (or is gone).
uint32_t ReadStride(Display* d, Window w, Atom atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  uint32_t out = 0;
  // A token destroyed meanwhile raises an X error as well as failing here; the caller in
  // HackPanorama discards it after AgreeStride returns.
  if (XGetWindowProperty(d, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_CARDINAL && format == 32 && count == 1)
    out = uint32_t(std::min<unsigned long>(*reinterpret_cast<unsigned long*>(data),
                                           SharedSceneProperty::kMaxStride));
  if (data) XFree(data);
  return out;
}

uint32_t SharedSceneProperty::AgreeStride(uint32_t own) {
  // At least 1, because other instances take a 0 to mean that the token asks for nothing.
  own = std::clamp<uint32_t>(own, 1, kMaxStride);
  if (!display_) return own;
  Display* d = display_;
  // published_ starts at 0 and own is at least 1, so the first call publishes; later ones write
  // only on a change.
  if (own != published_) {
    const unsigned long value = own;  // format 32 travels as longs
    XChangeProperty(d, Window(token_), Atom(strideAtom_), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    published_ = own;
  }
  // The record as it is now: whoever joined since this instance did.
  app::SharedScene now;
  // Read without a grab: a member that leaves after this reads as 0 and has no say.
  const std::optional<std::string> text = ReadRecord(d, Atom(atom_));
  uint32_t most = own;
  bool others = false;
  if (text && app::ParseSharedScene(*text, &now))
    for (uint32_t m : now.members)
      if (m != uint32_t(token_)) {
        const uint32_t theirs = ReadStride(d, Window(m), Atom(strideAtom_));
        // With own 2 and members asking 3 and 0, the result is 3; if all of them read 0, it is 1
        // despite own being 2.
        others = others || theirs > 0;
        most = std::max(most, theirs);
      }
  // Alone there is no one to keep step with: every tick is its to take, and
  // its frames come as fast as without ticks, rounded up to one.
  return others ? most : 1;
}

SharedSceneProperty::~SharedSceneProperty() {
  if (!display_) return;
  Display* d = display_;
  // The same grab as in Join, so that a simultaneous join or leave is not overwritten.
  XGrabServer(d);
  const std::set<uint32_t> live = RootChildren(d);
  WriteRecord(d, Atom(atom_),
              app::LeaveSharedScene(
                  ReadRecord(d, Atom(atom_)), [&](uint32_t m) { return live.count(m) > 0; },
                  uint32_t(token_)));
  XUngrabServer(d);
  // Destroyed only after the record is rewritten; closing the connection also flushes the ungrab.
  XDestroyWindow(d, Window(token_));
  XCloseDisplay(d);
}

}  // namespace linuxos
