#include "platform/linux/gl/gl_graphics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/forwarding_device.h"
#include "platform/linux/gl/gl_api.h"
#include "platform/linux/gl/gl_device.h"

namespace linuxos {

using gfx::Format;

namespace {

bool IsDepthFormat(Format f) { return f == Format::D16 || f == Format::D24X8 || f == Format::D32; }
bool IsDisplayFormat(Format f) { return f == Format::X8R8G8B8 || f == Format::R5G6B5; }
bool IsBackBufferFormat(Format f) {
  return f == Format::A8R8G8B8 || f == Format::X8R8G8B8 || f == Format::R5G6B5 ||
         f == Format::X1R5G5B5 || f == Format::A1R5G5B5;
}

// FNV-1a over the bytes of s, wrapping at 64 bits. The caller gives the starting value, which lets
// one hash seed another. The unsigned char keeps bytes from 0x80 up from being sign-extended.
uint64_t Fnv1a(const std::string& s, uint64_t h) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

// Counts devices whose Init succeeded and that still live; CreateDevice uses it to choose the one
// that waits for the display.
int g_liveDevices = 0;

// Test-only: with MAREVIA_GL_OFFSCREEN=1 every device draws into its own
// target and copies it at Present. Never part of the command line.
bool OffscreenNotForced() {
  // Read once, at the first query; later changes to the environment have no effect.
  static const bool forced = [] {
    const char* v = std::getenv("MAREVIA_GL_OFFSCREEN");
    return v && std::strcmp(v, "1") == 0;
  }();
  return !forced;
}

// Test-only: with MAREVIA_REPORT_BACK_BUFFER=1 every back buffer a device
// takes (creation, reset) goes to stderr. Never part of the command line.
void ReportBackBuffer(uint32_t w, uint32_t h, gfx::WindowHandle window) {
  static const bool on = [] {
    const char* v = std::getenv("MAREVIA_REPORT_BACK_BUFFER");
    return v && std::strcmp(v, "1") == 0;
  }();
  if (on) std::fprintf(stderr, "marevia: back buffer %ux%u on window 0x%lx\n", w, h,
                       static_cast<unsigned long>(window));
}

// The device of one unit: a GlDevice and the context it draws with. Every
// call first makes that context current on the unit's window, and so does
// every call on the device's resources (textures, buffers), whichever
// unit's context is current when they are used or released.
class GlUnitDevice : public gfx::ForwardingDevice, public gl::PresentTarget {
 public:
  GlUnitDevice(GlContextSystem* os, gfx::WindowHandle window, void* context, bool autoSize,
               Format backBuffer)
      : os_(os), window_(window), context_(context), autoSize_(autoSize),
        backBuffer_(backBuffer) {}

  HRESULT Init(uint32_t w, uint32_t h, Format depth) {
    Bind();
    // Passes this object as the present target, so window and format members must already be set:
    // the GlDevice can ask for the drawable size and whether it may draw directly.
    HRESULT hr = gl::GlDevice::Create(w, h, depth, this, &inner_);
    if (SUCCEEDED(hr)) {
      // The callback holds a bare pointer to this unit, which is why the destructor clears it.
      inner_->SetContextBinder([this] { Bind(); });
      ++g_liveDevices;
      ReportBackBuffer(w, h, window_);
    }
    return hr;
  }

  // gl::PresentTarget
  void DrawableSize(int* width, int* height) override {
    bool alive = false;
    os_->WindowState(window_, width, height, &alive);
  }
  bool CanDrawDirectly(uint32_t w, uint32_t h, Format depth) override {
    if (backBuffer_ != Format::X8R8G8B8 && backBuffer_ != Format::A8R8G8B8) return false;
    int width = 0, height = 0;
    bool alive = false;
    if (!os_->WindowState(window_, &width, &height, &alive) || !alive || uint32_t(width) != w ||
        uint32_t(height) != h)
      return false;
    // The context was made with the window's configuration: its buffers are
    // the framebuffer's.
    return os_->FramebufferHas(window_, gl::DepthBits(depth)) && OffscreenNotForced();
  }
  void Swap() override {
    if (Alive()) os_->Swap(window_);
  }

  // gfx::Device: every call reaches the GlDevice through Target(); these add
  // what a unit's window needs.
  HRESULT Present() override {
    // Nothing reaches a window that is gone: its frame is dropped. The driver
    // crashes drawing into a drawable that no longer exists, and a foreign
    // window can be gone before the news of it has been read.
    if (!Alive() || !os_->StillThere(window_)) return D3DERR_DEVICELOST;
    Bind();
    HRESULT hr = inner_->Present();
    FollowWindowSize();
    return hr;
  }
  HRESULT TestCooperativeLevel() override {
    if (!Alive()) return D3DERR_DEVICELOST;
    if (needsReset_) return D3DERR_DEVICENOTRESET;
    Bind();
    return inner_->TestCooperativeLevel();
  }
  HRESULT Reset(gfx::PresentParameters* params) override {
    if (!params) return D3DERR_INVALIDCALL;
    Bind();
    // The stored parameters keep 0 x 0 so the next reset follows the window again.
    gfx::PresentParameters p = *params;
    if (p.Windowed) {
      int w = 0, h = 0;
      DrawableSize(&w, &h);
      if (!p.BackBufferWidth) p.BackBufferWidth = uint32_t(std::max(1, w));
      if (!p.BackBufferHeight) p.BackBufferHeight = uint32_t(std::max(1, h));
    }
    HRESULT hr = inner_->Reset(&p);
    if (SUCCEEDED(hr)) {
      needsReset_ = false;
      ReportBackBuffer(inner_->Width(), inner_->Height(), window_);
    }
    return hr;
  }

 private:
  ~GlUnitDevice() override {
    Bind();
    if (inner_) {
      // Resources still held elsewhere outlive this unit: they must not reach it.
      inner_->SetContextBinder(nullptr);
      inner_->Release();
      --g_liveDevices;
    }
    os_->MakeCurrent(0, nullptr);
    if (current_ == this) current_ = nullptr;
    os_->DestroyContext(context_);
  }

  // The forwarding base class fetches the device here for each call, which is what makes the right
  // context current.
  gfx::Device* Target() override {
    Bind();
    return inner_;
  }

  bool Alive() {
    int w = 0, h = 0;
    bool alive = false;
    return os_->WindowState(window_, &w, &h, &alive) && alive;
  }

  void Bind() {
    if (current_ == this) return;
    if (!Alive() || !os_->MakeCurrent(window_, context_)) os_->MakeCurrent(0, context_);
    current_ = this;
  }

  // A window whose back buffer follows its client area (a windowed unit made
  // with 0 x 0): once a new size has held for a moment, the back buffer takes
  // it and the device asks for a reset, so the scene is rebuilt for it.
  void FollowWindowSize() {
    // While a reset is pending the back buffer already has the new size, so nothing more is done
    // until the caller has reset.
    if (!autoSize_ || needsReset_) return;
    int w = 0, h = 0;
    DrawableSize(&w, &h);
    if (w <= 0 || h <= 0 || (uint32_t(w) == inner_->Width() && uint32_t(h) == inner_->Height())) {
      // Returning to the old size, or having no usable size, cancels the wait.
      sizeChangeSeen_ = false;
      return;
    }
    auto now = std::chrono::steady_clock::now();
    // Each further change restarts the wait. If a drag passes 810 x 600 at 0 ms and stops at 820 x
    // 600 at 100 ms, the back buffer changes no earlier than the first Present from 250 ms on.
    if (!sizeChangeSeen_ || w != pendingW_ || h != pendingH_) {
      sizeChangeSeen_ = true;
      pendingW_ = w;
      pendingH_ = h;
      changeTime_ = now;
      return;
    }
    if (now - changeTime_ < std::chrono::milliseconds(150)) return;
    sizeChangeSeen_ = false;
    gfx::PresentParameters p;
    p.BackBufferWidth = uint32_t(w);
    p.BackBufferHeight = uint32_t(h);
    p.EnableAutoDepthStencil = false;  // keeps the depth format
    // Resets the inner device directly, not through Reset above, which would clear the flag. If it
    // fails, the wait starts over at the next Present.
    if (SUCCEEDED(inner_->Reset(&p))) needsReset_ = true;
  }

  static inline GlUnitDevice* current_ = nullptr;
  GlContextSystem* os_;
  gfx::WindowHandle window_;
  void* context_;
  bool autoSize_;
  Format backBuffer_;
  gl::GlDevice* inner_ = nullptr;
  bool needsReset_ = false;
  bool sizeChangeSeen_ = false;
  int pendingW_ = 0, pendingH_ = 0;
  std::chrono::steady_clock::time_point changeTime_;
};

}  // namespace

void DeviceIdentifierOf(const std::string& vendor, const std::string& renderer, uint8_t out[16]) {
  // The newline keeps the pairs "AB", "C" and "A", "BC" from giving the same key.
  std::string key = vendor + '\n' + renderer;
  uint64_t a = Fnv1a(key, 0xCBF29CE484222325ull);
  // Seeding the second hash with the first gives the other eight bytes a value of their own. The
  // same driver strings always give the same identifier.
  uint64_t b = Fnv1a(key, a ^ 0x9E3779B97F4A7C15ull);
  for (int i = 0; i < 8; ++i) {
    // Lowest byte first, independent of the machine: a hash of 0x1122334455667788 starts with
    // 0x88.
    out[i] = uint8_t(a >> (8 * i));
    out[8 + i] = uint8_t(b >> (8 * i));
  }
}

GlGraphics* GlGraphics::Create(GlContextSystem* os) {
  if (!os || os->Displays().empty()) return nullptr;
  void* c = os->CreateContext(0);
  if (!c) return nullptr;
  if (!os->MakeCurrent(0, c)) {
    os->DestroyContext(c);
    return nullptr;
  }
  auto* g = new GlGraphics(os);
  auto str = [](GLenum e) {
    const char* s = reinterpret_cast<const char*>(glGetString(e));
    return std::string(s ? s : "");
  };
  g->vendor_ = str(GL_VENDOR);
  g->renderer_ = str(GL_RENDERER);
  g->version_ = str(GL_VERSION);
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  g->maxTexture_ = maxTexture > 0 ? std::min(maxTexture, 4096) : 4096;
  os->MakeCurrent(0, nullptr);
  g->spareContext_ = c;
  return g;
}

GlGraphics::~GlGraphics() {
  if (spareContext_) os_->DestroyContext(spareContext_);
}

// An adapter number is an index into the list of displays.
bool GlGraphics::ValidAdapter(uint32_t adapter) const { return adapter < os_->Displays().size(); }

uint32_t GlGraphics::GetAdapterCount() { return uint32_t(os_->Displays().size()); }

HRESULT GlGraphics::GetAdapterIdentifier(uint32_t adapter, uint32_t, gfx::AdapterIdentifier* out) {
  if (!ValidAdapter(adapter) || !out) return D3DERR_INVALIDCALL;
  *out = {};
  std::snprintf(out->Driver, sizeof out->Driver, "OpenGL %s", version_.c_str());
  std::snprintf(out->Description, sizeof out->Description, "%s %s", vendor_.c_str(),
                renderer_.c_str());
  DeviceIdentifierOf(vendor_, renderer_, out->DeviceIdentifier);
  return S_OK;
}

uint32_t GlGraphics::GetAdapterModeCount(uint32_t adapter) {
  if (!ValidAdapter(adapter)) return 0;
  // Doubled because EnumAdapterModes lists each mode in two colour formats.
  return uint32_t(os_->Displays()[adapter].modes.size() * 2);
}

HRESULT GlGraphics::EnumAdapterModes(uint32_t adapter, uint32_t mode, gfx::DisplayMode* out) {
  if (!ValidAdapter(adapter) || !out || mode >= GetAdapterModeCount(adapter))
    return D3DERR_INVALIDCALL;
  // Each mode of the display in 32-bit and in 16-bit colour.
  *out = os_->Displays()[adapter].modes[mode / 2];
  // Even numbers are 32-bit and odd ones 16-bit: modes 4 and 5 are both entry 2 of the display's
  // list, first as X8R8G8B8, then as R5G6B5.
  out->Format = mode % 2 ? Format::R5G6B5 : Format::X8R8G8B8;
  return S_OK;
}

HRESULT GlGraphics::GetAdapterDisplayMode(uint32_t adapter, gfx::DisplayMode* out) {
  if (!ValidAdapter(adapter) || !out) return D3DERR_INVALIDCALL;
  *out = os_->Displays()[adapter].desktopMode;
  return S_OK;
}

HRESULT GlGraphics::CheckDeviceType(uint32_t adapter, gfx::DeviceType type, Format display,
                                    Format backBuffer, bool windowed) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (type != gfx::DeviceType::HAL || !IsDisplayFormat(display)) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    // A window shows whatever the desktop is in.
    if (display != os_->Displays()[adapter].desktopMode.Format || !IsBackBufferFormat(backBuffer))
      return D3DERR_NOTAVAILABLE;
    return S_OK;
  }
  // Full screen, the back buffer must have the display's format; the one exception adds alpha to
  // the 32-bit format.
  bool match = backBuffer == display ||
               (display == Format::X8R8G8B8 && backBuffer == Format::A8R8G8B8);
  return match ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GlGraphics::CheckDeviceFormat(uint32_t adapter, gfx::DeviceType type, Format adapterFormat,
                                      uint32_t usage, gfx::ResourceType resourceType,
                                      Format check) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (type != gfx::DeviceType::HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  // Depth formats are offered as surfaces only, never as textures.
  if (usage & gfx::Usage::DEPTHSTENCIL)
    return resourceType == gfx::ResourceType::SURFACE && IsDepthFormat(check) ? S_OK
                                                                              : D3DERR_NOTAVAILABLE;
  // The answer is the same for every other usage and resource type.
  switch (check) {
    case Format::A8R8G8B8: case Format::X8R8G8B8: case Format::R5G6B5: case Format::X1R5G5B5:
    case Format::A1R5G5B5: case Format::A4R4G4B4:
      return S_OK;
    default:
      return D3DERR_NOTAVAILABLE;
  }
}

HRESULT GlGraphics::CheckDepthStencilMatch(uint32_t adapter, gfx::DeviceType type, Format,
                                           Format renderTarget, Format depthStencil) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (type != gfx::DeviceType::HAL) return D3DERR_NOTAVAILABLE;
  // The back buffer is the device's own target; any depth format it makes fits it.
  return IsDepthFormat(depthStencil) && (IsBackBufferFormat(renderTarget)) ? S_OK
                                                                           : D3DERR_NOTAVAILABLE;
}

HRESULT GlGraphics::GetDeviceCaps(uint32_t adapter, gfx::DeviceType type, gfx::Caps* out) {
  if (!ValidAdapter(adapter) || !out) return D3DERR_INVALIDCALL;
  *out = {};
  out->Type = type;
  out->AdapterOrdinal = adapter;
  // Tested after the structure is cleared and labelled, so a refused type still leaves defined
  // contents in out.
  if (type != gfx::DeviceType::HAL) return D3DERR_NOTAVAILABLE;
  out->Caps2 = gfx::Caps2::CANRENDERWINDOWED;
  out->DevCaps = gfx::DevCaps::HWTRANSFORMANDLIGHT;
  out->PresentationIntervals = 0x80000000u | gfx::PRESENT_INTERVAL_ONE;  // IMMEDIATE | ONE
  out->MaxTextureWidth = out->MaxTextureHeight = uint32_t(maxTexture_);
  // The same 96 registers that the device stores and uploads for vertex programs.
  out->MaxVertexShaderConst = 96;
  out->VertexShaderVersion = gfx::VS_VERSION_1_1;
  out->PixelShaderVersion = 0;
  return S_OK;
}

gfx::MonitorHandle GlGraphics::GetAdapterMonitor(uint32_t adapter) {
  return ValidAdapter(adapter) ? os_->Displays()[adapter].handle : 0;
}

HRESULT GlGraphics::CreateDevice(uint32_t adapter, gfx::DeviceType type,
                                 gfx::WindowHandle focusWindow, uint32_t behaviour,
                                 gfx::PresentParameters* params, gfx::Device** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!ValidAdapter(adapter) || !params) return D3DERR_INVALIDCALL;
  if (type != gfx::DeviceType::HAL) return D3DERR_NOTAVAILABLE;
  gfx::WindowHandle window = params->hDeviceWindow
                                 ? reinterpret_cast<gfx::WindowHandle>(params->hDeviceWindow)
                                 : focusWindow;
  int windowW = 0, windowH = 0;
  bool alive = false;
  if (!os_->WindowState(window, &windowW, &windowH, &alive) || !alive) return D3DERR_INVALIDCALL;

  uint32_t w = params->BackBufferWidth, h = params->BackBufferHeight;
  bool autoSize = false;
  if (params->Windowed) {
    if (CheckDeviceType(adapter, type, os_->Displays()[adapter].desktopMode.Format,
                        params->BackBufferFormat == Format::UNKNOWN ? Format::X8R8G8B8
                                                                    : params->BackBufferFormat,
                        true) != S_OK)
      return D3DERR_NOTAVAILABLE;
    autoSize = w == 0 && h == 0;
    if (!w) w = uint32_t(std::max(1, windowW));
    if (!h) h = uint32_t(std::max(1, windowH));
  } else {
    // Only the display's own modes; the picture fills the display at any of them.
    bool listed = false;
    for (const gfx::DisplayMode& m : os_->Displays()[adapter].modes)
      listed = listed || (m.Width == w && m.Height == h);
    if (!listed || !IsDisplayFormat(params->BackBufferFormat)) return D3DERR_NOTAVAILABLE;
  }
  Format depth = params->EnableAutoDepthStencil ? params->AutoDepthStencilFormat : Format::D16;
  if (params->EnableAutoDepthStencil && !IsDepthFormat(depth)) return D3DERR_NOTAVAILABLE;

  void* c = nullptr;
  if (spareContext_ && os_->ProbeContextFits(window)) {
    c = spareContext_;
    spareContext_ = nullptr;
  } else {
    c = os_->CreateContext(window);
  }
  if (!c) return D3DERR_NOTAVAILABLE;
  Format backBuffer = params->BackBufferFormat;
  if (params->Windowed && backBuffer == Format::UNKNOWN) backBuffer = Format::X8R8G8B8;
  auto* device = new GlUnitDevice(os_, window, c, autoSize, backBuffer);
  HRESULT hr = device->Init(w, h, depth);
  if (FAILED(hr)) {
    device->Release();
    return hr == D3DERR_INVALIDCALL ? D3DERR_NOTAVAILABLE : hr;
  }
  // Presentation waits for the display once per frame: the first device
  // paces the loop, the others do not wait again.
  os_->SetSwapInterval(window, g_liveDevices == 1 ? 1 : 0);
  *out = device;
  return S_OK;
}

}  // namespace linuxos
