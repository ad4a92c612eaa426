// WaylandSaverOs: the compositor's globals, outputs, surfaces, input and the
// message queue in Win32's order (posted and input, quit, paint, timer).
#include "platform/linux/wayland/wayland_saver_os.h"

#include <SDL.h>
#include <cairo.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/egl/egl_context_system.h"
#include "platform/linux/gl/gl_graphics.h"
#include "platform/linux/gtk/cairo_paint.h"
#include "platform/linux/gtk/font_caches.h"
// The protocol names an argument "namespace".
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace linuxos {

namespace {

using Os = WaylandSaverOs;
Os* Self(void* data) { return static_cast<Os*>(data); }

// The listener tables here turn C callbacks into method calls. The data pointer is the one given
// to the matching add_listener call: the os itself, an Output or a Surface, so each table must be
// registered with the type its lambdas cast to.
const wl_registry_listener kRegistry = {
    [](void* d, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
      Self(d)->OnRegistryGlobal(name, interface, version);
    },
    [](void* d, wl_registry*, uint32_t name) { Self(d)->OnRegistryRemove(name); },
};

Os::Output* OutputOf(void* d) { return static_cast<Os::Output*>(d); }

// The output's object carries its record; the os is found through the
// registry's user data.
Os* g_os = nullptr;

const wl_output_listener kOutput = {
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
       int32_t) {},
    [](void* d, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t refresh) {
      // An output may announce modes it is not using; taking one of those would give a wrong size
      // wherever xdg-output supplies none.
      if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
      OutputOf(d)->info.modeWidth = w;
      OutputOf(d)->info.modeHeight = h;
      OutputOf(d)->info.refreshMilliHz = refresh;
    },
    [](void* d, wl_output*) {
      OutputOf(d)->done = true;
      g_os->OnOutputChanged(OutputOf(d));
    },
    [](void*, wl_output*, int32_t) {},
    [](void* d, wl_output*, const char* name) { OutputOf(d)->info.name = name ? name : ""; },
    [](void*, wl_output*, const char*) {},
};

// The logical position and size arrive here and take precedence over the mode's size later on, in
// DisplaysOfOutputs. On a 3840x2160 panel scaled by 2 they are 1920x1080.
const zxdg_output_v1_listener kXdgOutput = {
    [](void* d, zxdg_output_v1*, int32_t x, int32_t y) {
      OutputOf(d)->info.x = x;
      OutputOf(d)->info.y = y;
    },
    [](void* d, zxdg_output_v1*, int32_t w, int32_t h) {
      OutputOf(d)->info.width = w;
      OutputOf(d)->info.height = h;
    },
    [](void* d, zxdg_output_v1*) { g_os->OnOutputChanged(OutputOf(d)); },
    [](void* d, zxdg_output_v1*, const char* name) {
      // wl_output's own name event always overwrites, this one fills in only an empty name, so the
      // result does not depend on which arrives first.
      if (OutputOf(d)->info.name.empty() && name) OutputOf(d)->info.name = name;
    },
    [](void*, zxdg_output_v1*, const char*) {},
};

Os::Surface* SurfaceOf(void* d) { return static_cast<Os::Surface*>(d); }

const zwlr_layer_surface_v1_listener kLayerSurface = {
    [](void* d, zwlr_layer_surface_v1* l, uint32_t serial, uint32_t w, uint32_t h) {
      // The acknowledgement has to precede the next commit, or the compositor would not count that
      // commit as the answer to this configure. OnConfigure itself commits nothing.
      zwlr_layer_surface_v1_ack_configure(l, serial);
      SurfaceOf(d)->os->OnConfigure(SurfaceOf(d), int(w), int(h));
    },
    [](void* d, zwlr_layer_surface_v1*) { SurfaceOf(d)->os->OnSurfaceClosed(SurfaceOf(d)); },
};

const xdg_surface_listener kXdgSurface = {
    [](void* d, xdg_surface* x, uint32_t serial) {
      // For xdg-shell the size comes in the toplevel's configure, which is parked in pendingWidth
      // and pendingHeight; this event closes the group, and only now is the size applied.
      xdg_surface_ack_configure(x, serial);
      Os::Surface* s = SurfaceOf(d);
      s->os->OnConfigure(s, s->pendingWidth, s->pendingHeight);
    },
};

const xdg_toplevel_listener kToplevel = {
    [](void* d, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
      SurfaceOf(d)->pendingWidth = w;
      SurfaceOf(d)->pendingHeight = h;
    },
    [](void* d, xdg_toplevel*) { SurfaceOf(d)->os->OnSurfaceClosed(SurfaceOf(d)); },
    [](void*, xdg_toplevel*, int32_t, int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

const xdg_wm_base_listener kWmBase = {
    [](void* d, xdg_wm_base*, uint32_t serial) { Self(d)->OnPing(serial); },
};

const wl_seat_listener kSeat = {
    [](void* d, wl_seat*, uint32_t caps) { Self(d)->OnSeatCapabilities(caps); },
    [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener kPointer = {
    [](void* d, wl_pointer*, uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
      Self(d)->OnPointerEnter(serial, s, wl_fixed_to_int(x), wl_fixed_to_int(y));
    },
    [](void* d, wl_pointer*, uint32_t, wl_surface* s) { Self(d)->OnPointerLeave(s); },
    [](void* d, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
      Self(d)->OnPointerMotion(wl_fixed_to_int(x), wl_fixed_to_int(y));
    },
    [](void* d, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
      Self(d)->OnPointerButton(button, state);
    },
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

// Keys already held when the focus arrives are ignored, so they do not count as a press. Leaving
// is ignored as well: keyboardWindow_ keeps the last surface entered until another enter or until
// that window is destroyed.
const wl_keyboard_listener kKeyboard = {
    [](void* d, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
      if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
        Self(d)->OnKeymap(fd, size);
      else
        close(fd);
    },
    [](void* d, wl_keyboard*, uint32_t, wl_surface* s, wl_array*) {
      Self(d)->OnKeyboardEnter(s);
    },
    [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    [](void* d, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
      Self(d)->OnKey(key, state);
    },
    [](void* d, wl_keyboard*, uint32_t, uint32_t dep, uint32_t lat, uint32_t lock, uint32_t g) {
      Self(d)->OnModifiers(dep, lat, lock, g);
    },
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

const wl_buffer_listener kBuffer = {
    [](void* d, wl_buffer* b) { Self(d)->OnBufferReleased(b); },
};

constexpr int kConfigureDeadlineMs = 5000;

// Test-only: with MAREVIA_TEST_NO_LAYER_SHELL=1 the compositor's layer-shell
// is not used, as on a compositor without it. Never part of the command line.
bool LayerShellRefused() {
  const char* v = std::getenv("MAREVIA_TEST_NO_LAYER_SHELL");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace

// The tests run in order of precedence: anything that names an X window or display rules Wayland
// out, then an explicit wish for it decides, then the environment. With both WAYLAND_DISPLAY and
// DISPLAY set and no option given the answer is false. A variable that is set but empty counts as
// unset.
bool WaylandSaverOs::Chosen(const HackOptions& hack) {
  if (hack.window || hack.rootWindow || hack.display) return false;
  if (hack.wayland || hack.background) return true;
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("WAYLAND_DISPLAY") && !set("DISPLAY");
}

// Connects, binds the globals and builds the first display table; on failure it fills *error and
// returns false. What was created by then stays in the members, and the destructor takes it down.
bool WaylandSaverOs::Open(std::string* error) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  display_ = wl_display_connect(nullptr);
  if (!display_) {
    *error = std::string("cannot connect to the Wayland display \"") + (name ? name : "") +
             "\" (is $WAYLAND_DISPLAY set and the compositor running?)";
    return false;
  }
  // Must be set before the round trips below: the output listeners reach the os through this
  // pointer and are called during them.
  g_os = this;
  // SDL only plays the surf here; it must neither catch the signals nor
  // hold the session's idle timeouts off.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  registry_ = wl_display_get_registry(display_);
  // The first round trip delivers the globals, whose handler binds them; the events those binds
  // cause arrive only with the second.
  wl_registry_add_listener(registry_, &kRegistry, this);
  // Globals, then the outputs' descriptions.
  if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
    *error = "the Wayland compositor closed the connection at start";
    return false;
  }
  // Either shell will do for a full-screen surface, but without one of them a surface can get no
  // role and would never be shown.
  if (!compositor_ || (!layerShell_ && !wmBase_)) {
    *error = "the Wayland compositor offers no wl_compositor with layer-shell or xdg-shell";
    return false;
  }
  xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // The outputs' first descriptions have set this flag. Clearing it and building the table here
  // keeps the start from being handled as a monitor change.
  outputsChanged_ = false;
  RebuildDisplays();
  if (displays_.empty()) {
    *error = outputs_.empty() ? "the Wayland compositor has no output to draw on"
                              : "no output of the Wayland compositor can be drawn on";
    return false;
  }
  return true;
}

WaylandSaverOs::WaylandSaverOs() = default;

// The order matters. Surfaces go first, while egl_ and the connection still exist; then the EGL
// system, which works on that connection; then the remaining protocol objects. The flush sends
// those last requests, and the disconnect comes after everything that needs display_. With no
// connection there is nothing to undo.
WaylandSaverOs::~WaylandSaverOs() {
  if (!display_) return;
  std::vector<Surface*> all;
  for (auto& [id, s] : windows_) all.push_back(s.get());
  for (Surface* s : all) DestroySurface(s);
  egl_.reset();
  // These are paint buffers the compositor has not released; no release event will be handled any
  // more.
  for (wl_buffer* b : paintBuffers_) wl_buffer_destroy(b);
  paintBuffers_.clear();
  for (auto& o : outputs_) {
    if (o->xdgOutput) zxdg_output_v1_destroy(o->xdgOutput);
    wl_output_destroy(o->output);
  }
  outputs_.clear();
  if (pointer_) wl_pointer_destroy(pointer_);
  if (keyboard_) wl_keyboard_destroy(keyboard_);
  if (seat_) wl_seat_destroy(seat_);
  if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
  if (outputManager_) zxdg_output_manager_v1_destroy(outputManager_);
  if (wmBase_) xdg_wm_base_destroy(wmBase_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  if (!lost_) wl_display_flush(display_);
  // The error box's fonts go before the process ends (a leak checker's view).
  if (kReleaseFontCachesAtExit) ReleaseFontCaches();
  if (keyState_) xkb_state_unref(keyState_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (xkb_) xkb_context_unref(xkb_);
  wl_display_disconnect(display_);
  if (g_os == this) g_os = nullptr;
}

// Called once per global the compositor announces, at start and later when an output is plugged
// in. Each bind asks for the lower of the offered version and the one this code knows: an offered
// wl_compositor 6 is bound as 4, so no event arrives that the listener tables have no entry for.
void WaylandSaverOs::OnRegistryGlobal(uint32_t name, const char* interface, uint32_t version) {
  const std::string i = interface;
  if (i == wl_compositor_interface.name) {
    compositor_ = static_cast<wl_compositor*>(
        wl_registry_bind(registry_, name, &wl_compositor_interface, std::min(version, 4u)));
  } else if (i == wl_shm_interface.name) {
    shm_ = static_cast<wl_shm*>(wl_registry_bind(registry_, name, &wl_shm_interface, 1));
  } else if (i == wl_seat_interface.name && !seat_) {
    seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry_, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(seat_, &kSeat, this);
  } else if (i == xdg_wm_base_interface.name) {
    wmBase_ = static_cast<xdg_wm_base*>(
        wl_registry_bind(registry_, name, &xdg_wm_base_interface, std::min(version, 2u)));
    xdg_wm_base_add_listener(wmBase_, &kWmBase, this);
  } else if (i == zwlr_layer_shell_v1_interface.name && !LayerShellRefused()) {
    // Version 4 has "exclusive" keyboard interactivity; earlier ones a flag.
    layerShell_ = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry_, name, &zwlr_layer_shell_v1_interface, std::min(version, 4u)));
  } else if (i == zxdg_output_manager_v1_interface.name) {
    outputManager_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
        registry_, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    // Globals come in any order. Outputs announced before the manager get their xdg-output here,
    // later ones in the wl_output branch below.
    for (auto& o : outputs_)
      if (!o->xdgOutput) {
        o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(outputManager_, o->output);
        zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutput, o.get());
      }
  } else if (i == wl_output_interface.name) {
    auto o = std::make_unique<Output>();
    o->info.id = name;
    o->output = static_cast<wl_output*>(
        wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, 4u)));
    // The listener keeps the address of the heap object, which stays the same when the pointer
    // moves into outputs_ and when that vector grows.
    wl_output_add_listener(o->output, &kOutput, o.get());
    if (outputManager_) {
      o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(outputManager_, o->output);
      zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutput, o.get());
    }
    outputs_.push_back(std::move(o));
  }
}

// The argument may name a global of any kind; one that is not an output is not found and is
// ignored.
void WaylandSaverOs::OnRegistryRemove(uint32_t name) {
  auto it = std::find_if(outputs_.begin(), outputs_.end(),
                         [&](const auto& o) { return o->info.id == name; });
  if (it == outputs_.end()) return;
  // Its surface goes with it (the compositor closes a layer surface too).
  std::vector<Surface*> on;
  for (auto& [id, s] : windows_)
    if (s->kind == os::WindowKind::Full && s->outputId == name && !s->destroyed)
      on.push_back(s.get());
  // The surfaces are retired before the wl_output they were placed on is destroyed. The protocol
  // objects then go before the erase, because their listeners hold the address of the record it
  // frees.
  for (Surface* s : on) OnSurfaceClosed(s);
  if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
  if ((*it)->output) wl_output_destroy((*it)->output);
  outputs_.erase(it);
  outputsChanged_ = true;
}

// Only marks the change. One output reports itself in several events, so the table is rebuilt
// once, by FollowOutputs, after ReadEvents has dispatched the whole batch.
void WaylandSaverOs::OnOutputChanged(Output*) { outputsChanged_ = true; }

void WaylandSaverOs::RebuildDisplays() {
  std::vector<OutputInfo> infos;
  for (auto& o : outputs_) infos.push_back(o->info);
  std::vector<std::string> refused;
  // The records are made anew from the current outputs, so a refused output is reported again at
  // each rebuild.
  displays_ = DisplaysOfOutputs(infos, &refused);
  for (const std::string& r : refused) std::fprintf(stderr, "marevia: %s\n", r.c_str());
}

// --- process and monitors ---------------------------------------------------

gfx::MonitorHandle WaylandSaverOs::MonitorFromWindow(gfx::WindowHandle window, uint32_t flags) {
  // A window whose output has gone from the table is treated like an unknown one: it gets the
  // primary, entry 0, unless the caller asked for null.
  if (Surface* s = Find(window)) {
    for (const DisplayRecord& d : displays_)
      if (uint32_t(d.screen) == s->outputId) return d.handle;
  }
  if (flags != os::MonitorFlags::DEFAULTTONULL && !displays_.empty()) return displays_[0].handle;
  return 0;
}

// --- surfaces ---------------------------------------------------------------

WaylandSaverOs::Surface* WaylandSaverOs::Find(gfx::WindowHandle window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

WaylandSaverOs::Surface* WaylandSaverOs::FindSurface(wl_surface* surface) {
  // An event can name a surface this side has already destroyed, and libwayland then passes null.
  // Without this test null would match an entry whose surface pointer DestroySurface has cleared.
  if (!surface) return nullptr;
  for (auto& [id, s] : windows_)
    if (s->surface == surface) return s.get();
  return nullptr;
}

// Gives the surface its full-screen role, by layer-shell where there is one, else as a full-screen
// xdg toplevel. Neither path commits; CreateSaverWindow does that once the role is complete.
void WaylandSaverOs::MakeFullSurface(Surface* s, const Output& output) {
  if (layerShell_) {
    s->layer = zwlr_layer_shell_v1_get_layer_surface(
        layerShell_, s->surface, output.output,
        background_ ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
        "marevia");
    zwlr_layer_surface_v1_add_listener(s->layer, &kLayerSurface, s);
    // Anchored to all four edges with size 0 by 0, the surface is stretched by the compositor over
    // the whole output, and the real size comes back in the configure event.
    zwlr_layer_surface_v1_set_anchor(
        s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(s->layer, 0, 0);
    // Over panels too, never pushing them aside.
    zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
    // In background mode the surface lies beneath the ordinary windows and must leave the keyboard
    // to them.
    zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer, background_ ? 0 : 1);
  } else {
    s->xdgSurface = xdg_wm_base_get_xdg_surface(wmBase_, s->surface);
    xdg_surface_add_listener(s->xdgSurface, &kXdgSurface, s);
    s->toplevel = xdg_surface_get_toplevel(s->xdgSurface);
    xdg_toplevel_add_listener(s->toplevel, &kToplevel, s);
    xdg_toplevel_set_title(s->toplevel, "Marevia 3D");
    xdg_toplevel_set_app_id(s->toplevel, "marevia");
    xdg_toplevel_set_fullscreen(s->toplevel, output.output);
  }
}

// Creates the surface, gives it a role, commits and then waits for the compositor to place it, so
// a handle other than 0 stands for a surface that has a size and a wl_egl_window. Previews are
// refused.
gfx::WindowHandle WaylandSaverOs::CreateSaverWindow(os::WindowKind kind, const os::Rect& rect,
                                                    gfx::WindowHandle, const char* title) {
  if (lost_ || kind == os::WindowKind::Preview) return 0;
  auto owned = std::make_unique<Surface>();
  Surface* s = owned.get();
  s->kind = kind;
  s->os = this;
  s->handle = nextHandle_++;
  s->surface = wl_compositor_create_surface(compositor_);
  if (kind == os::WindowKind::Full) {
    // A rectangle that matches no monitor gives a negative index, which max turns into 0, the
    // primary; an empty table is caught by the next line.
    int i = std::max(0, MonitorIndexOf(displays_, MonitorFromRect(rect, os::MonitorFlags::DEFAULTTONEAREST)));
    if (size_t(i) >= displays_.size()) return 0;
    s->outputId = uint32_t(displays_[size_t(i)].screen);
    const Output* output = nullptr;
    for (auto& o : outputs_)
      if (o->info.id == s->outputId) output = o.get();
    if (!output) return 0;
    MakeFullSurface(s, *output);
  } else {
    // Layer-shell alone is enough for the saver's full-screen surfaces, but an ordinary window
    // needs xdg-shell.
    if (!wmBase_) {
      std::fprintf(stderr, "marevia: the Wayland compositor has no xdg-shell for a window\n");
      wl_surface_destroy(s->surface);
      return 0;
    }
    s->xdgSurface = xdg_wm_base_get_xdg_surface(wmBase_, s->surface);
    xdg_surface_add_listener(s->xdgSurface, &kXdgSurface, s);
    s->toplevel = xdg_surface_get_toplevel(s->xdgSurface);
    xdg_toplevel_add_listener(s->toplevel, &kToplevel, s);
    xdg_toplevel_set_title(s->toplevel, title ? title : "");
    xdg_toplevel_set_app_id(s->toplevel, "marevia");
    // The size asked for, until the compositor gives one.
    s->width = testGeometry_ ? testGeometry_->width : rect.right - rect.left;
    s->height = testGeometry_ ? testGeometry_->height : rect.bottom - rect.top;
  }
  // This first commit carries no buffer on purpose: both shells answer it with the first
  // configure, and attaching a buffer before that is a protocol error.
  wl_surface_commit(s->surface);
  // Entered in the table before the wait, since events dispatched meanwhile look surfaces up in
  // it, and ConnectionLost walks it to end the windows.
  windows_[s->handle] = std::move(owned);
  if (!WaitForConfigure(s)) {
    std::fprintf(stderr, "marevia: the Wayland compositor did not place the %s surface\n",
                 kind == os::WindowKind::Full ? "full-screen" : "window's");
    DestroySurface(s);
    windows_.erase(s->handle);
    return 0;
  }
  s->invalid = true;
  return s->handle;
}

// Serves full-screen windows only; a test window ends through WM::CLOSE in DefaultHandling. Timers
// and the pointer and keyboard targets are cleared first, so that nothing is left naming a handle
// that is about to disappear.
void WaylandSaverOs::DestroySaverWindow(gfx::WindowHandle window) {
  Surface* s = Find(window);
  if (!s || s->kind != os::WindowKind::Full) return;
  messages_.DropTimers(window);
  if (pointerWindow_ == window) pointerWindow_ = 0;
  if (keyboardWindow_ == window) keyboardWindow_ = 0;
  DestroySurface(s);
  windows_.erase(window);
  if (!lost_) wl_display_flush(display_);
}

// Dispatches events until OnConfigure has run or the deadline passes. Reading in steps of 50 ms
// lets the loop look at the clock even when the compositor stays silent.
bool WaylandSaverOs::WaitForConfigure(Surface* s) {
  const int64_t deadline = SaverMessageQueue::NowMs() + kConfigureDeadlineMs;
  while (!s->configured && !s->destroyed && SaverMessageQueue::NowMs() < deadline)
    if (!ReadEvents(50)) return false;
  return s->configured && !s->destroyed && s->width > 0 && s->height > 0;
}

// Reached from both shells after the acknowledgement. A missing side falls back to the current one
// and then to 600x400: a test window asked for at 640x480 that gets 0x0 stays 640x480, while a
// full-screen surface with no size yet becomes 600x400.
void WaylandSaverOs::OnConfigure(Surface* s, int width, int height) {
  // 0: the client's choice (a toplevel keeps what it has).
  if (width <= 0) width = s->width;
  if (height <= 0) height = s->height;
  if (width <= 0 || height <= 0) {
    width = 600;
    height = 400;
  }
  // The first configure never counts as a change, so creating a window queues no WM::SIZE; a later
  // one does if a side differs.
  const bool changed = s->configured && (width != s->width || height != s->height);
  s->width = width;
  s->height = height;
  s->configured = true;
  // The EGL window is made as soon as a size is known and afterwards only resized, so that a
  // device drawing on it keeps its target.
  if (!s->eglWindow)
    s->eglWindow = wl_egl_window_create(s->surface, width, height);
  else if (changed)
    wl_egl_window_resize(s->eglWindow, width, height, 0, 0);
  if (changed) Enqueue(s->handle, os::WM::SIZE, 0, PointLParam(width, height));
  s->invalid = true;
}

void WaylandSaverOs::OnSurfaceClosed(Surface* s) {
  // A vanishing output can be reported twice, by the registry and by the layer surface's closed
  // event; the second report must change nothing.
  if (s->destroyed || s->retired) return;
  // A test window is only asked to close, as on Win32; the surface stays until the message is
  // handled.
  if (s->kind == os::WindowKind::Test) {
    Enqueue(s->handle, os::WM::CLOSE, 0, 0);
    return;
  }
  // The output went: its surface goes, but its device draws on into its
  // own target, unseen, since one lost device would hold every output's
  // frame back.
  s->retired = true;
  s->invalid = false;
  DropRole(s);
  if (pointerWindow_ == s->handle) pointerWindow_ = 0;
}

// Takes the surface's role away but leaves the wl_surface. EGL lets go first, because its surface
// draws on the wl_egl_window destroyed next, and the toplevel goes before its xdg_surface, as the
// protocol demands. The pointers are cleared, so a later call, such as the one from
// DestroySurface, finds nothing left to destroy.
void WaylandSaverOs::DropRole(Surface* s) {
  if (egl_) egl_->ForgetSurface(&s->eglSurface);
  if (s->eglWindow) wl_egl_window_destroy(s->eglWindow);
  s->eglWindow = nullptr;
  if (s->layer) zwlr_layer_surface_v1_destroy(s->layer);
  if (s->toplevel) xdg_toplevel_destroy(s->toplevel);
  if (s->xdgSurface) xdg_surface_destroy(s->xdgSurface);
  s->layer = nullptr;
  s->toplevel = nullptr;
  s->xdgSurface = nullptr;
}

void WaylandSaverOs::DestroySurface(Surface* s) {
  DropRole(s);
  if (s->surface) wl_surface_destroy(s->surface);
  s->surface = nullptr;
}

// Tells the EGL side where to draw. The slot for the EGL surface is passed by address, and
// BeginPaint and DropRole look at that same slot. A retired surface has no eglWindow yet still
// counts as alive, so its device goes on drawing unseen.
bool WaylandSaverOs::Target(gfx::WindowHandle window, DrawTarget* out) {
  Surface* s = Find(window);
  if (!s || !out) return false;
  out->eglWindow = s->eglWindow;
  out->eglSurface = &s->eglSurface;
  out->width = s->width;
  out->height = s->height;
  out->alive = !s->destroyed && !lost_ && (s->eglWindow || s->retired);
  return true;
}

bool WaylandSaverOs::GetClientRect(gfx::WindowHandle window, os::Rect* out) {
  Surface* s = Find(window);
  if (!s || !out) return false;
  *out = {0, 0, s->width, s->height};
  return true;
}

void WaylandSaverOs::ScreenToClient(gfx::WindowHandle window, int32_t* x, int32_t* y) {
  Surface* s = Find(window);
  if (!s || !x || !y) return;
  // On an output whose desktop corner is (1920,0), the point (2000,50) becomes (80,50). Wayland
  // does not tell a client where a toplevel lies, so a test window's coordinates are left as they
  // are.
  for (const DisplayRecord& d : displays_)
    if (s->kind == os::WindowKind::Full && uint32_t(d.screen) == s->outputId) {
      *x -= d.desktopRect.left;
      *y -= d.desktopRect.top;
    }
}

// A null cursor surface hides the pointer, but the request needs the serial of the latest enter.
// With the pointer elsewhere only the flag is set, and OnPointerEnter hides the cursor when it
// arrives.
void WaylandSaverOs::HideCursor() {
  if (cursorHidden_) return;
  cursorHidden_ = true;
  if (pointer_ && pointerWindow_) wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
}

// Stands in for DefWindowProc: closing ends the window and drops its role, an unhandled paint
// still marks the window as painted, and the 1 for erasing says the background is dealt with.
intptr_t WaylandSaverOs::DefaultHandling(gfx::WindowHandle window, uint32_t message, uintptr_t,
                                         intptr_t) {
  Surface* s = Find(window);
  switch (message) {
    case os::WM::CLOSE:
      if (s && !s->destroyed) {
        WindowGone(window);
        DropRole(s);
        if (!lost_) wl_display_flush(display_);
      }
      return 0;
    case os::WM::PAINT:
      if (s) s->invalid = false;
      return 0;
    case os::WM::ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

// The error box and the black of a window without a device: Cairo into a
// shared-memory buffer, attached once painted. A surface a device draws on
// is left to the device.
namespace {

// A paint context over memory shared with the compositor. The constructor maps the pixels and
// wraps them for Cairo, the drawing calls pass through to inner_, and the destructor shows the
// result, so nothing appears until EndPaint deletes the object.
class ShmPaint : public os::PaintContext {
 public:
  ShmPaint(wl_shm* shm, WaylandSaverOs::Surface* s) : s_(s) {
    // Four bytes per pixel: a 600x400 surface has a stride of 2400 and needs 960000 bytes.
    const int stride = s->width * 4;
    size_ = size_t(stride) * size_t(s->height);
    int fd = memfd_create("marevia-paint", MFD_CLOEXEC);
    if (fd >= 0 && ftruncate(fd, off_t(size_)) == 0) {
      void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) {
        pixels_ = p;
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int(size_));
        buffer_ = wl_shm_pool_create_buffer(pool, 0, s->width, s->height, stride,
                                            WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the pool's memory alive and the mapping outlives its descriptor, so
        // both the pool and fd can go now.
        wl_shm_pool_destroy(pool);
        // The listener gets the os, not this object: the compositor releases the buffer after the
        // paint context has been deleted.
        wl_buffer_add_listener(buffer_, &kBuffer, s->os);
        s->os->paintBuffers_.insert(buffer_);
      }
    }
    if (fd >= 0) close(fd);
    // If the memory could not be had, a 1x1 image takes the drawing, so the caller's calls still
    // work and simply show nothing.
    cairo_surface_t* image =
        pixels_ ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels_),
                                                      CAIRO_FORMAT_RGB24, s->width, s->height,
                                                      stride)
                : cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    inner_ = std::make_unique<CairoPaintContext>(image, s->width, s->height);
    cairo_surface_destroy(image);
  }
  ~ShmPaint() override {
    // Cairo has to let go of the pixels before they are unmapped at the end. The compositor has
    // its own mapping, so the unmap does not take the picture from it.
    inner_.reset();
    if (buffer_ && s_->surface && !s_->destroyed) {
      wl_surface_attach(s_->surface, buffer_, 0, 0);
      wl_surface_damage(s_->surface, 0, 0, s_->width, s_->height);
      wl_surface_commit(s_->surface);
    } else if (buffer_) {
      // A buffer that was never attached will get no release event, so it is dropped here by the
      // same route.
      s_->os->OnBufferReleased(buffer_);
    }
    if (pixels_) munmap(pixels_, size_);
  }
  void FillWindowColour(const os::Rect& r) override { inner_->FillWindowColour(r); }
  void FillBlack(const os::Rect& r) override { inner_->FillBlack(r); }
  void FrameBlack(const os::Rect& r) override { inner_->FrameBlack(r); }
  int DrawText(const char* text, os::Rect* r, bool calculate) override {
    return inner_->DrawText(text, r, calculate);
  }
  void ExcludeClipRect(const os::Rect& r) override { inner_->ExcludeClipRect(r); }

 private:
  WaylandSaverOs::Surface* s_;
  std::unique_ptr<CairoPaintContext> inner_;
  wl_buffer* buffer_ = nullptr;
  void* pixels_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

// Returns null for an unknown window, otherwise a context the caller hands to EndPaint, which
// deletes it. Where shared memory must not or cannot be used, the context is a 1x1 image that
// swallows the drawing.
os::PaintContext* WaylandSaverOs::BeginPaint(gfx::WindowHandle window) {
  Surface* s = Find(window);
  if (!s) return nullptr;
  s->invalid = false;
  if (s->eglSurface || !shm_ || lost_ || s->destroyed) {
    cairo_surface_t* none = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    auto* c = new CairoPaintContext(none, 1, 1);
    cairo_surface_destroy(none);
    return c;
  }
  return new ShmPaint(shm_, s);
}

void WaylandSaverOs::EndPaint(gfx::WindowHandle, os::PaintContext* context) {
  // Deleting a ShmPaint attaches and commits its buffer, so the flush has to follow to send those
  // requests.
  delete context;
  if (!lost_) wl_display_flush(display_);
}

gfx::Graphics* WaylandSaverOs::Direct3DCreate8(uint32_t) {
  // Made on first use and shared by later calls; it finds its windows through this object's
  // Target.
  if (!egl_) egl_ = std::make_unique<EglContextSystem>(this);
  return GlGraphics::Create(egl_.get());
}

// --- input ------------------------------------------------------------------

void WaylandSaverOs::OnBufferReleased(wl_buffer* buffer) {
  // Taken out of the set first, or the destructor would destroy the same buffer again.
  paintBuffers_.erase(buffer);
  wl_buffer_destroy(buffer);
}

// A client that leaves pings unanswered may be taken for hung by the compositor.
void WaylandSaverOs::OnPing(uint32_t serial) { xdg_wm_base_pong(wmBase_, serial); }

// caps is the full present set, not a difference, so it is compared with the objects held. Events
// repeating the same set do nothing.
void WaylandSaverOs::OnSeatCapabilities(uint32_t caps) {
  // A device that goes (a virtual pointer or keyboard closed) takes its
  // object with it; the next one gets a new object.
  if (!(caps & WL_SEAT_CAPABILITY_POINTER) && pointer_) {
    wl_pointer_release(pointer_);
    pointer_ = nullptr;
    pointerWindow_ = 0;
  }
  if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard_) {
    wl_keyboard_release(keyboard_);
    keyboard_ = nullptr;
  }
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointer, this);
  }
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
  }
}

void WaylandSaverOs::OnPointerEnter(uint32_t serial, wl_surface* surface, int x, int y) {
  // Kept for HideCursor, which may be called long after this event.
  pointerSerial_ = serial;
  Surface* s = FindSurface(surface);
  pointerWindow_ = s ? s->handle : 0;
  if (cursorHidden_ && s && s->kind == os::WindowKind::Full)
    wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
  // The first entry is no move: the surface came up under a pointer that
  // may have stood still. Entering another of ours later is the pointer
  // crossing from one output to the next.
  if (s && pointerEntered_) OnPointerMotion(x, y);
  if (s) pointerEntered_ = true;
}

void WaylandSaverOs::OnPointerLeave(wl_surface*) { pointerWindow_ = 0; }

void WaylandSaverOs::OnPointerMotion(int x, int y) {
  Surface* s = Find(pointerWindow_);
  if (!s || s->destroyed) return;
  // As on Win32, WM::SETCURSOR comes before the move it belongs to. Its lParam holds 1, HTCLIENT,
  // in the low word and the mouse message in the high word.
  Enqueue(s->handle, os::WM::SETCURSOR, s->handle,
          intptr_t(1u | (uint32_t(os::WM::MOUSEMOVE) << 16)));
  Enqueue(s->handle, os::WM::MOUSEMOVE, 0, PointLParam(x, y));
}

void WaylandSaverOs::OnPointerButton(uint32_t button, uint32_t state) {
  Surface* s = Find(pointerWindow_);
  // Releases are dropped, and so are buttons other than the three below, which map to 0. The
  // messages carry no position.
  if (!s || s->destroyed || state != WL_POINTER_BUTTON_STATE_PRESSED) return;
  const uint32_t m = button == BTN_LEFT     ? os::WM::LBUTTONDOWN
                     : button == BTN_MIDDLE ? os::WM::MBUTTONDOWN
                     : button == BTN_RIGHT  ? os::WM::RBUTTONDOWN
                                            : 0;
  if (m) Enqueue(s->handle, m, 0, 0);
}

void WaylandSaverOs::OnKeymap(int fd, uint32_t size) {
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return;
  // The text ends in a NUL within size, and strnlen leaves it out without reading past the
  // mapping. If the keymap cannot be compiled, the previous one stays in use.
  xkb_keymap* keymap = xkb_ ? xkb_keymap_new_from_buffer(xkb_, static_cast<const char*>(map),
                                                         strnlen(static_cast<const char*>(map), size),
                                                         XKB_KEYMAP_FORMAT_TEXT_V1,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS)
                            : nullptr;
  munmap(map, size);
  if (!keymap) return;
  if (keyState_) xkb_state_unref(keyState_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  // A new state has no modifier active; OnModifiers fills it in.
  keyState_ = xkb_state_new(keymap_);
}

void WaylandSaverOs::OnKeyboardEnter(wl_surface* surface) {
  Surface* s = FindSurface(surface);
  keyboardWindow_ = s ? s->handle : 0;
}

// Each press gives one message; the compositor's repeat settings are ignored, so holding a key
// down does not repeat it. Without a keymap the keysym is 0 and Alt counts as up, but the press is
// still reported.
void WaylandSaverOs::OnKey(uint32_t key, uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  Surface* s = Find(keyboardWindow_);
  if (!s || s->destroyed) return;
  // Evdev codes are the X keycodes less 8.
  const xkb_keysym_t k = keyState_ ? xkb_state_key_get_one_sym(keyState_, key + 8) : 0;
  const bool alt = keyState_ && xkb_state_mod_name_is_active(keyState_, XKB_MOD_NAME_ALT,
                                                             XKB_STATE_MODS_EFFECTIVE) > 0;
  // Laid out as Win32's: repeat count 1 in the low word, scan code in bits 16 to 23. Evdev code 30
  // becomes 38, which gives 0x260001.
  const intptr_t lp = intptr_t(1u | (uint32_t((key + 8) & 0xFF) << 16));
  Enqueue(s->handle, IsSystemKey(k, alt) ? os::WM::SYSKEYDOWN : os::WM::KEYDOWN,
          VirtualKeyOfKeysym(k), lp);
}

void WaylandSaverOs::OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                                 uint32_t group) {
  // The compositor keeps track of the modifiers and sends the result; without this call OnKey
  // would never see Alt held. The group is passed as the locked layout.
  if (keyState_) xkb_state_update_mask(keyState_, depressed, latched, locked, 0, 0, group);
}

// --- messages ---------------------------------------------------------------

void WaylandSaverOs::ConnectionLost() {
  // Several calls can notice the same loss. The flag is set before anything else, so the work is
  // done once and no later step writes to the dead connection.
  if (lost_) return;
  lost_ = true;
  const int e = wl_display_get_error(display_);
  std::fprintf(stderr, "marevia: the Wayland compositor closed the connection (%s)\n",
               e ? std::strerror(e) : "it has gone");
  // The handles are gathered first so that windows_ is not being walked while WindowGone runs.
  std::vector<gfx::WindowHandle> all;
  for (auto& [id, s] : windows_) all.push_back(id);
  for (gfx::WindowHandle h : all) WindowGone(h);
  // As a signal would: nothing is left to draw on.
  EndAsSignalled();
  messages_.PostQuit();
}

// One round of libwayland's reading protocol: empty the queue, send the pending requests, wait up
// to timeoutMs, read, dispatch. It returns false only once the connection is lost; a timeout or an
// interrupted poll is true.
bool WaylandSaverOs::ReadEvents(int timeoutMs) {
  if (lost_) return false;
  // prepare_read refuses while events are still queued; sleeping then would leave them undelivered
  // until the socket stirred again.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) {
      ConnectionLost();
      return false;
    }
  }
  // Requests must leave before the wait, or the compositor could not answer them. EAGAIN means the
  // socket is full for the moment, and the rest goes out with a later flush.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    ConnectionLost();
    return false;
  }
  pollfd p{wl_display_get_fd(display_), POLLIN, 0};
  const int r = poll(&p, 1, std::max(0, timeoutMs));
  // Readable data is taken even when a hang-up is flagged with it, so the compositor's last events
  // are still read. Each successful prepare_read needs either this read or a cancel, hence the
  // cancels on the other paths.
  if (r > 0 && (p.revents & POLLIN)) {
    if (wl_display_read_events(display_) < 0) {
      ConnectionLost();
      return false;
    }
  } else {
    wl_display_cancel_read(display_);
    if (r > 0 && (p.revents & (POLLHUP | POLLERR))) {
      ConnectionLost();
      return false;
    }
  }
  if (wl_display_dispatch_pending(display_) < 0) {
    ConnectionLost();
    return false;
  }
  // Done after dispatching, when no listener is running and the outputs' descriptions have been
  // taken in.
  if (outputsChanged_) FollowOutputs();
  return true;
}

void WaylandSaverOs::FollowOutputs() {
  outputsChanged_ = false;
  const std::vector<DisplayRecord> before = displays_;
  RebuildDisplays();
  // An output that merely describes itself again, or changes only its refresh rate, leaves the
  // tables equal, and the saver is not made to rebuild.
  if (!SameDisplays(before, displays_)) monitorsChanged_ = true;
}

// Reading clears the flag, so each change is handed out once; several changes between two calls
// count as one.
bool WaylandSaverOs::TakeMonitorChange() {
  const bool changed = monitorsChanged_;
  monitorsChanged_ = false;
  return changed;
}

gfx::WindowHandle WaylandSaverOs::NextWindow(gfx::WindowHandle after) {
  // Walks the windows in handle order, and after itself need not exist any more: with handles 1, 2
  // and 5, both 2 and 3 lead to 5, and 5 leads to 0, the end.
  auto it = windows_.upper_bound(after);
  return it == windows_.end() ? 0 : it->first;
}

void WaylandSaverOs::WaitForEvents(int64_t timeoutMs) {
  // A negative wait becomes 0, which polls without sleeping. The result can be ignored because
  // ReadEvents has already dealt with a lost connection.
  ReadEvents(int(std::max<int64_t>(0, timeoutMs)));
}

void WaylandSaverOs::Flush() {
  if (!lost_) wl_display_flush(display_);
}

}  // namespace linuxos
