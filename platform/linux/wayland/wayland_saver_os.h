// WaylandSaverOs: the os::SaverOs seam on a Wayland compositor. Full = one
// surface over each output: a wlr-layer-shell surface on the overlay layer
// (anchored to every edge, the keyboard its own) or, for --background, on
// the background layer without the keyboard; where the compositor has no
// layer-shell, a full-screen xdg-shell toplevel per output. Test = an
// xdg-shell toplevel. No preview: Wayland has no foreign windows to draw in.
// Sizes come only from the compositor's configure events. Input becomes the
// Win32 messages the saver's window procedure expects, as on X11
// (linux_saver_os.h); devices are GlGraphics on EGL (egl_context_system.h).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "os/saver_os.h"
#include "platform/linux/wayland/wayland_outputs.h"
#include "platform/linux/x11/linux_saver_base.h"
#include "platform/linux/x11/linux_saver_os.h"
#include "platform/linux/xscreensaver/xscreensaver_options.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_shm;
struct wl_output;
struct wl_surface;
struct wl_buffer;
struct wl_egl_window;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace linuxos {

class EglContextSystem;

class WaylandSaverOs : public LinuxSaverBase {
 public:
  // Whether this run draws on Wayland: --wayland or --background, or
  // $WAYLAND_DISPLAY without $DISPLAY; never for xscreensaver's windows or
  // an X display named on the command line.
  static bool Chosen(const HackOptions& hack);

  WaylandSaverOs();
  // Connects to $WAYLAND_DISPLAY and learns the outputs; false with the
  // reason when there is no compositor or no output to draw on.
  bool Open(std::string* error);
  ~WaylandSaverOs() override;

  // --background: the full-screen surfaces sit on the background layer and
  // take no keyboard.
  void SetBackground(bool background) { background_ = background; }
  void SetTestWindowGeometry(const WindowGeometry& geometry) { testGeometry_ = geometry; }
  bool HasLayerShell() const { return layerShell_ != nullptr; }
  // The compositor has gone (or broke the connection).
  bool Lost() const { return lost_; }

  // What EglContextSystem draws on.
  wl_display* Display() const { return display_; }
  struct DrawTarget {
    wl_egl_window* eglWindow = nullptr;
    void** eglSurface = nullptr;  // the EGLSurface, made by the context system
    int width = 0, height = 0;
    bool alive = false;
  };
  bool Target(gfx::WindowHandle window, DrawTarget* out);

  // os::SaverOs (the rest is LinuxSaverBase's). GTK's error box opens its
  // own connection to the same compositor (main sets GDK_BACKEND).
  gfx::MonitorHandle MonitorFromWindow(gfx::WindowHandle window, uint32_t flags) override;
  bool TakeMonitorChange() override;
  gfx::WindowHandle CreateSaverWindow(os::WindowKind kind, const os::Rect& rect,
                                      gfx::WindowHandle parent, const char* title) override;
  void DestroySaverWindow(gfx::WindowHandle window) override;
  bool GetClientRect(gfx::WindowHandle window, os::Rect* out) override;
  void ScreenToClient(gfx::WindowHandle window, int32_t* x, int32_t* y) override;
  void SetWindowPosTopmost(gfx::WindowHandle window, const os::Rect& screenRect) override {}
  void ShowWindowRestoreMaximize(gfx::WindowHandle window) override {}
  void HideCursor() override;
  intptr_t DefaultHandling(gfx::WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;
  os::PaintContext* BeginPaint(gfx::WindowHandle window) override;
  void EndPaint(gfx::WindowHandle window, os::PaintContext* context) override;
  gfx::Graphics* Direct3DCreate8(uint32_t sdkVersion) override;

  // Listener entry points (the protocol's callbacks reach these).
  struct Output {
    OutputInfo info;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    bool done = false;
  };
  struct Surface : WindowFlags {
    os::WindowKind kind = os::WindowKind::Test;
    WaylandSaverOs* os = nullptr;
    gfx::WindowHandle handle = 0;
    uint32_t outputId = 0;  // the output a full-screen surface covers
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_egl_window* eglWindow = nullptr;
    void* eglSurface = nullptr;
    wl_buffer* paintBuffer = nullptr;
    int width = 0, height = 0;           // the last configured size
    int pendingWidth = 0, pendingHeight = 0;
    bool configured = false;
    bool retired = false;  // its output went; the device draws unseen
  };
  void OnRegistryGlobal(uint32_t name, const char* interface, uint32_t version);
  void OnRegistryRemove(uint32_t name);
  void OnOutputChanged(Output* output);
  void OnConfigure(Surface* s, int width, int height);
  void OnSurfaceClosed(Surface* s);
  void OnSeatCapabilities(uint32_t capabilities);
  void OnPointerEnter(uint32_t serial, wl_surface* surface, int x, int y);
  void OnPointerLeave(wl_surface* surface);
  void OnPointerMotion(int x, int y);
  void OnPointerButton(uint32_t button, uint32_t state);
  void OnKeymap(int fd, uint32_t size);
  void OnKeyboardEnter(wl_surface* surface);
  void OnKey(uint32_t key, uint32_t state);
  void OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  void OnPing(uint32_t serial);
  void OnBufferReleased(wl_buffer* buffer);
  // After the events are dispatched: the display table again, from the
  // outputs as they now are, and a monitor change when it differs.
  void FollowOutputs();
  std::set<wl_buffer*> paintBuffers_;  // the error box's, until the compositor is done
  std::vector<std::unique_ptr<Output>>& Outputs() { return outputs_; }

 protected:
  WindowFlags* Flags(gfx::WindowHandle window) override { return Find(window); }
  gfx::WindowHandle NextWindow(gfx::WindowHandle after) override;
  void ReadPendingEvents() override { ReadEvents(0); }
  void WaitForEvents(int64_t timeoutMs) override;
  void Flush() override;

 private:
  Surface* Find(gfx::WindowHandle window);
  Surface* FindSurface(wl_surface* surface);
  void MakeFullSurface(Surface* s, const Output& output);
  // The surface's role and EGL window go (the wl_surface stays).
  void DropRole(Surface* s);
  void DestroySurface(Surface* s);
  bool WaitForConfigure(Surface* s);
  void RebuildDisplays();
  // Reads and dispatches what the compositor sent, waiting up to timeoutMs;
  // false once the connection is gone.
  bool ReadEvents(int timeoutMs);
  void ConnectionLost();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  zxdg_output_manager_v1* outputManager_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  xkb_context* xkb_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* keyState_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::map<gfx::WindowHandle, std::unique_ptr<Surface>> windows_;
  gfx::WindowHandle nextHandle_ = 0x57000001;
  bool background_ = false;
  bool lost_ = false;
  bool outputsChanged_ = false;
  bool monitorsChanged_ = false;  // the display table differs from the one the shell took
  bool cursorHidden_ = false;
  uint32_t pointerSerial_ = 0;
  bool pointerEntered_ = false;
  gfx::WindowHandle pointerWindow_ = 0, keyboardWindow_ = 0;
  std::optional<WindowGeometry> testGeometry_;
  std::unique_ptr<EglContextSystem> egl_;
};

}  // namespace linuxos
