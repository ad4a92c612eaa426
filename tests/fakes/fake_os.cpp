/*
 * Stands in for the operating system in tests, keeping windows, monitors, timers, messages and
 * time in plain memory. Queued messages pass through Deliver and Send to the installed window
 * procedure, so they land in the same delivered log as messages sent directly. Calls with no other
 * visible result are written as text to logs that tests compare. Nothing here really waits: Sleep
 * and a message wait with an empty queue move the fake clock forward instead.
 */
#include "tests/fakes/fake_os.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "resources/strings.h"

namespace fakes {
namespace {

// A handle is this base plus the window's index in windows, so entries must not be removed or
// reordered. Other nonzero handles count as foreign windows, such as the parent of a preview.
constexpr os::WindowHandle kFirstWindow = 1000;

std::string RectText(const os::Rect& r) {
  // Four 32-bit numbers of up to 11 characters, three commas and the terminator need 48 bytes.
  char b[64];
  std::snprintf(b, sizeof b, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  return b;
}

// Right and bottom are exclusive, so two monitors that merely share an edge do not intersect.
bool Intersects(const os::Rect& a, const os::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void RecordingPaintContext::FillWindowColour(const os::Rect& r) {
  ops.push_back("FillWindowColour(" + RectText(r) + ")");
}
void RecordingPaintContext::FillBlack(const os::Rect& r) {
  ops.push_back("FillBlack(" + RectText(r) + ")");
}
void RecordingPaintContext::FrameBlack(const os::Rect& r) {
  ops.push_back("FrameBlack(" + RectText(r) + ")");
}
// Returns the text height as the real call does, and logs measuring and drawing under different
// names. Only a measuring call changes the rectangle, and then just its bottom.
int RecordingPaintContext::DrawText(const char* text, os::Rect* rect, bool calculate) {
  // Eight pixels a character, word wrap ignored: enough to centre by.
  const int width = rect->right - rect->left;
  const int chars = int(std::strlen(text ? text : ""));
  // Rounds up to whole lines: 20 characters in a width of 100 give (160 + 99) / 100 = 2. Empty
  // text and a rectangle without width both count as one line.
  const int lines = width > 0 ? std::max(1, (chars * 8 + width - 1) / width) : 1;
  const int h = lines * lineHeight;
  if (calculate) {
    rect->bottom = rect->top + h;
    ops.push_back("MeasureText(" + RectText(*rect) + ")");
  } else {
    ops.push_back("DrawText(" + RectText(*rect) + "|" + (text ? text : "") + ")");
  }
  return h;
}
void RecordingPaintContext::ExcludeClipRect(const os::Rect& r) {
  ops.push_back("ExcludeClipRect(" + RectText(r) + ")");
}

FakeOs::FakeOs()
    : run_([this](app::RunState& s) {
        // The run state now points at this object's clock, so it must not be used after the FakeOs
        // is gone.
        s.clock = &clock;
        s.timer = {};  // the saver's clock starts over with this one
      }) {
  clock.SetMicros(5'000'000);  // timeGetTime is never 0 here
}

FakeOs::~FakeOs() = default;

// Only queues the message; it reaches the procedure when PeekAndDispatch or GetAndDispatch takes
// it out.
void FakeOs::Post(os::WindowHandle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  queue.push_back({w, message, wParam, lParam});
}

intptr_t FakeOs::Send(os::WindowHandle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Message m{w, message, wParam, lParam};
  // Logged before the procedure runs, so messages it sends in turn appear after the one that
  // caused them.
  delivered.push_back(m);
  return procedure ? procedure->WindowProc(w, message, wParam, lParam) : 0;
}

void FakeOs::Deliver(const Message& m) { Send(m.window, m.message, m.wParam, m.lParam); }

void FakeOs::SetScreenSaverRunning(bool running) {
  events.push_back(std::string("ScreenSaverRunning(") + (running ? "1" : "0") + ")");
}

// An unknown id gives an empty string, not an error.
std::string FakeOs::LoadString(uint32_t id) {
  const char* s = resources::FindString(id);
  return s ? s : "";
}

void FakeOs::ShowErrorMessage(os::WindowHandle owner, const char* text, const char* caption) {
  errorMessages.push_back(std::to_string(owner) + "|" + caption + "|" + text);
}

// Returning false past the last monitor is what ends a caller's enumeration. Monitors without a
// handle are listed here too, although the handle lookups skip them.
bool FakeOs::GetDisplayDevice(uint32_t index, os::DisplayDevice* out) {
  if (index >= monitors.size()) return false;
  const FakeMonitor& m = monitors[index];
  *out = os::DisplayDevice{};
  std::snprintf(out->DeviceString, sizeof out->DeviceString, "%s", m.deviceString.c_str());
  out->StateFlags = m.stateFlags;
  // Position and size, not corners: a rectangle from 800,0 to 1600,600 becomes 800, 0, 800, 600.
  out->current = {m.rect.left, m.rect.top, uint32_t(m.rect.right - m.rect.left),
                  uint32_t(m.rect.bottom - m.rect.top)};
  return true;
}

// The first intersecting monitor in list order wins, whatever the size of the overlap. Both
// default flags fall back to the first monitor that has a handle, so list order matters to tests.
os::MonitorHandle FakeOs::MonitorFromRect(const os::Rect& rect, uint32_t flags) {
  for (const FakeMonitor& m : monitors)
    if (m.handle && Intersects(m.rect, rect)) return m.handle;
  if (flags & (os::MonitorFlags::DEFAULTTOPRIMARY | os::MonitorFlags::DEFAULTTONEAREST))
    for (const FakeMonitor& m : monitors)
      if (m.handle) return m.handle;
  return 0;
}

os::MonitorHandle FakeOs::MonitorFromWindow(os::WindowHandle window, uint32_t flags) {
  // An unknown window gives 0 even when a default flag is set.
  if (window < kFirstWindow || window - kFirstWindow >= windows.size()) return 0;
  return MonitorFromRect(windows[window - kFirstWindow].screen, flags);
}

bool FakeOs::GetMonitorInfo(os::MonitorHandle monitor, os::MonitorInfo* out) {
  for (const FakeMonitor& m : monitors) {
    // Handle 0 marks a monitor that has none, so it must not match a lookup for 0.
    if (!m.handle || m.handle != monitor) continue;
    out->rcMonitor = out->rcWork = m.rect;
    out->dwFlags = (m.stateFlags & os::DisplayDeviceFlags::PRIMARY_DEVICE) ? 1 : 0;
    return true;
  }
  return false;
}

os::WindowHandle FakeOs::CreateSaverWindow(os::WindowKind kind, const os::Rect& rect,
                                           os::WindowHandle parent, const char* title) {
  const int index = int(windows.size());
  // Names the index of the window that is to fail. No entry is added and the setting is cleared,
  // so a retry gets the same index and succeeds.
  if (index == failWindowCreation) {
    failWindowCreation = -1;
    events.push_back("CreateSaverWindow failed");
    return 0;
  }
  FakeWindow w{kind, rect, parent, title ? title : "", rect};
  // A preview takes its parent's client area as its screen position, while the rectangle asked for
  // stays recorded beside it.
  if (kind == os::WindowKind::Preview) w.screen = parentClient;
  windows.push_back(w);
  return kFirstWindow + os::WindowHandle(index);
}

bool FakeOs::GetClientRect(os::WindowHandle window, os::Rect* out) {
  if (window >= kFirstWindow && window - kFirstWindow < windows.size()) {
    const os::Rect& s = windows[window - kFirstWindow].screen;
    *out = {0, 0, s.right - s.left, s.bottom - s.top};
    return true;
  }
  *out = {0, 0, parentClient.right - parentClient.left, parentClient.bottom - parentClient.top};
  return window != 0;
}

void FakeOs::ScreenToClient(os::WindowHandle window, int32_t* x, int32_t* y) {
  // For a foreign window the coordinates stay as they were.
  if (window < kFirstWindow || window - kFirstWindow >= windows.size()) return;
  const os::Rect& s = windows[window - kFirstWindow].screen;
  *x -= s.left;
  *y -= s.top;
}

void FakeOs::SetWindowPosTopmost(os::WindowHandle window, const os::Rect& screenRect) {
  events.push_back("SetWindowPosTopmost(" + std::to_string(window) + "," + RectText(screenRect) +
                   ")");
  // The move is logged for any handle but applied to known windows only; later client and monitor
  // queries use the new rectangle.
  if (window >= kFirstWindow && window - kFirstWindow < windows.size())
    windows[window - kFirstWindow].screen = screenRect;
}

void FakeOs::ShowWindowRestoreMaximize(os::WindowHandle window) {
  events.push_back("RestoreMaximize(" + std::to_string(window) + ")");
}

void FakeOs::InvalidateRect(os::WindowHandle window, const os::Rect* rect) {
  invalidations.push_back(std::to_string(window) + ":" + (rect ? RectText(*rect) : "all"));
}

void FakeOs::UpdateWindow(os::WindowHandle window) {
  invalidations.push_back("update " + std::to_string(window));
}

void FakeOs::SetTimer(os::WindowHandle window, uint32_t id, uint32_t milliseconds) {
  // Setting the same window and id again replaces the period instead of adding a second timer.
  timers[{window, id}] = milliseconds;
  events.push_back("SetTimer(" + std::to_string(id) + "," + std::to_string(milliseconds) + ")");
}

void FakeOs::KillTimer(os::WindowHandle window, uint32_t id) {
  timers.erase({window, id});
  events.push_back("KillTimer(" + std::to_string(id) + ")");
}

os::PaintContext* FakeOs::BeginPaint(os::WindowHandle) {
  // One context serves all windows, so a BeginPaint before the previous EndPaint would discard the
  // operations gathered so far.
  painting_ = RecordingPaintContext{};
  return &painting_;
}

void FakeOs::EndPaint(os::WindowHandle, os::PaintContext*) { paints.push_back(painting_); }

void FakeOs::PostMessage(os::WindowHandle window, uint32_t message) { Post(window, message); }

void FakeOs::PostQuitMessage() {
  ++quitPosted;
  queue.push_back({0, os::WM::QUIT, 0, 0});
}

// Takes the oldest message for any window. The return value tells whether there was one; quit is
// written only for a quit message, so the caller must set it to false beforehand.
bool FakeOs::PeekAndDispatch(bool* quit) {
  if (queue.empty()) return false;
  const Message m = queue.front();
  queue.pop_front();
  if (m.message == os::WM::QUIT) {
    *quit = true;
    return true;
  }
  Deliver(m);
  return true;
}

bool FakeOs::GetAndDispatch(os::WindowHandle window) {
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    // Messages for other windows stay queued in their order, but a quit message is taken whichever
    // window is asked for.
    if (it->message != os::WM::QUIT && it->window != window) continue;
    // Copied and removed before delivery, because the procedure may post more messages and
    // invalidate the iterator.
    const Message m = *it;
    queue.erase(it);
    if (m.message == os::WM::QUIT) return false;
    Deliver(m);
    return true;
  }
  // Nothing queued: GetMessage waits for the window's next timer.
  for (const auto& [key, period] : timers) {
    if (key.first != window) continue;
    // Jumps a full period ahead and delivers the first timer found for the window, not the one
    // with the shortest period.
    clock.AdvanceMs(period);
    Deliver({window, os::WM::TIMER, key.second, 0});
    // Leaves the loop at once, since the procedure may have changed the timers while handling the
    // message.
    return true;
  }
  events.push_back("GetMessage starved");
  return false;  // nothing could ever arrive: treated as the quit message
}

// Counts and advances the clock before calling the hook, so the hook sees the time after the
// sleep. From the sleepLimit-th call on, each sleep also posts a quit message, which ends loops
// that would otherwise spin forever.
void FakeOs::Sleep(uint32_t milliseconds) {
  ++sleeps;
  clock.AdvanceMs(milliseconds);
  if (onSleep) onSleep(sleeps);
  if (sleeps >= sleepLimit) PostQuitMessage();
}

bool FakeOs::LoadPasswordVerifier() {
  ++verifierLoaded;
  return verifierAvailable;
}

bool FakeOs::VerifyPassword(os::WindowHandle) {
  ++verifications;
  // Runs before the answers are read, so the hook can act while the prompt is open and even queue
  // the answer. With no answers queued the password is accepted.
  if (whileVerifying) whileVerifying();
  if (passwordAnswers.empty()) return true;
  const bool ok = passwordAnswers.front();
  passwordAnswers.pop_front();
  return ok;
}

void FakeOs::ChangePassword(const char* provider, os::WindowHandle parent) {
  events.push_back(std::string("ChangePassword(") + provider + "," + std::to_string(parent) + ")");
}

gfx::Graphics* FakeOs::Direct3DCreate8(uint32_t sdkVersion) {
  events.push_back("Direct3DCreate8(" + std::to_string(sdkVersion) + ")");
  // The caller receives a reference of its own to release, as from the real call; the test keeps
  // its own. A null graphics plays a system without Direct3D.
  if (graphics) graphics->AddRef();
  return graphics;
}

}  // namespace fakes
