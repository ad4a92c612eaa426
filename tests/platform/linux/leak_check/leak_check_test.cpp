// The leak suppressions of the sanitizer build must not hide our leaks: a
// block we allocate and lose inside a call from Mesa's driver (here, in a
// GL debug-message callback) has to be reported. A rule naming the driver
// would swallow it, and with it any leak of ours made under a GL call.
// And the OpenGL tests' context teardown must leave a texture the device
// never released reported as ours, with nothing of the driver's beside it.
// Cairo, Pango and fontconfig have no rule either: the programs release the
// caches they keep (platform/linux/gtk/font_caches.h), so a surface or a layout
// we forget is reported, and text drawn as the error box draws it leaves
// nothing behind.
#include <gtest/gtest.h>
#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sys/wait.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/gtk/cairo_paint.h"
#include "platform/linux/gtk/font_caches.h"
#include "platform/linux/gl/gl_window.h"
#include "tests/platform/linux/gl/gl_test_context.h"

namespace {

void* volatile g_sink = nullptr;

void APIENTRY LoseABlock(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*) {
  g_sink = std::malloc(4321);  // and forgotten below
  g_sink = nullptr;
}

// The child: one context, one debug message, one lost block. 0 when the
// callback ran; LeakSanitizer then changes the exit status.
int LeakThroughTheDriver() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 3;
  std::string error;
  gl::GlWindow* window = gl::GlWindow::Create("leak_check", 64, 64, false, &error);
  if (!window) return 3;
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(LoseABlock, nullptr);
  glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 1,
                       GL_DEBUG_SEVERITY_NOTIFICATION, -1, "leak check");
  glFinish();
  delete window;
  SDL_Quit();
  return 0;
}

// The error box's text, measured and drawn by the saver's painter into an
// image, then the caches released as the programs release them.
void PaintText(cairo_surface_t* surface) {
  linuxos::CairoPaintContext dc(surface, 200, 80);
  os::Rect rect{0, 0, 200, 80};
  dc.FillWindowColour(rect);
  dc.DrawText("Direct3D 8.0 forse non e stato inizializzato.", &rect, true);
  dc.DrawText("Direct3D 8.0 forse non e stato inizializzato.", &rect, false);
}

// The text children: 0 when they did what they should (LeakSanitizer then
// decides the exit status).
int PaintAndRelease() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 80);
  PaintText(surface);
  cairo_surface_destroy(surface);
  return linuxos::ReleaseFontCaches() ? 0 : 4;
}

int LoseASurface() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
  PaintText(surface);  // and forgotten
  return linuxos::ReleaseFontCaches() ? 0 : 4;
}

int LoseALayout() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 80);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);  // measured and forgotten
  PangoFontDescription* font = pango_font_description_from_string("Sans 10");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, "Installa l'ultima versione di DirectX.", -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // The layout holds the font map: the caches must stay.
  return h > 0 && !linuxos::ReleaseFontCaches() ? 0 : 4;
}

// Run on the test context by the texture child (through RUN_ALL_TESTS, so
// that the context's teardown runs as in every OpenGL test program).
TEST(DISABLED_LeakChild, TextureNeverReleased) {
  gl::GlDevice* device = gltest::MakeDevice(64, 64);
  if (!device) std::exit(3);
  gfx::Texture* texture = nullptr;  // created, uploaded and forgotten
  ASSERT_EQ(device->CreateTexture(32, 32, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::MANAGED,
                                  &texture),
            S_OK);
  device->Release();
}

// The child's exit status and what it wrote.
struct ChildRun {
  int status = -1;
  std::string out;
};
ChildRun RunChild(const char* option) {
  ChildRun run;
  const std::string command = std::string("'") + LEAK_CHECK_BINARY + "' " + option + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  run.status = pclose(p);
  return run;
}

// The child ended by itself, and on an OpenGL context.
::testing::AssertionResult RanOnAContext(const ChildRun& run) {
  if (!WIFEXITED(run.status)) return ::testing::AssertionFailure() << run.out;
  if (WEXITSTATUS(run.status) == 3)
    return ::testing::AssertionFailure() << "no OpenGL context\n" << run.out;
  return ::testing::AssertionSuccess();
}

TEST(LeakCheck, ALeakMadeUnderAGlCallIsReported) {
  const ChildRun run = RunChild("--leak-child");
  ASSERT_TRUE(RanOnAContext(run));
  const std::string& out = run.out;
  EXPECT_NE(out.find("detected memory leaks"), std::string::npos) << out;
  EXPECT_NE(out.find("4321 byte(s)"), std::string::npos) << out;
  EXPECT_NE(out.find("LoseABlock"), std::string::npos) << out;
}

TEST(LeakCheck, ATextureNeverReleasedIsReportedAsOursAlone) {
  const ChildRun run = RunChild("--leak-texture-child");
  ASSERT_TRUE(RanOnAContext(run));
  const std::string& out = run.out;
  const size_t report = out.find("detected memory leaks");
  ASSERT_NE(report, std::string::npos) << out;
  EXPECT_NE(out.find("GlDevice::CreateTexture", report), std::string::npos) << out;
  // The driver's own blocks for the texture went with the context.
  for (const char* driver : {"libgallium", "_dri.so"})
    EXPECT_EQ(out.find(driver, report), std::string::npos) << driver << "\n" << out;
}

// The report of a text child, from its first line on; empty when none.
std::string ReportOf(const char* option) {
  const ChildRun run = RunChild(option);
  EXPECT_TRUE(WIFEXITED(run.status)) << run.out;
  EXPECT_NE(WEXITSTATUS(run.status), 4) << option << ": caches not as expected\n" << run.out;
  const size_t report = run.out.find("detected memory leaks");
  return report == std::string::npos ? std::string() : run.out.substr(report);
}

TEST(LeakCheck, TextDrawnByThePainterLeavesNothingOnceTheCachesGo) {
  EXPECT_EQ(ReportOf("--paint-text-child"), "");
}

TEST(LeakCheck, ACairoSurfaceOrAPangoLayoutOfOursIsReported) {
  // The surface: its block comes from inside Cairo, as would any Cairo
  // object of ours (a rule naming the library hid it).
  const std::string surface = ReportOf("--leak-surface-child");
  EXPECT_NE(surface.find("libcairo.so"), std::string::npos) << surface;
  EXPECT_NE(surface.find("9216 byte(s)"), std::string::npos) << surface;  // 48 x 48 x 4
  // The layout, and with it the fonts and fontconfig patterns it holds.
  const std::string layout = ReportOf("--leak-layout-child");
  EXPECT_NE(layout.find("libfontconfig.so"), std::string::npos) << layout;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--paint-text-child") == 0) return PaintAndRelease();
  if (argc == 2 && std::strcmp(argv[1], "--leak-surface-child") == 0) return LoseASurface();
  if (argc == 2 && std::strcmp(argv[1], "--leak-layout-child") == 0) return LoseALayout();
  if (argc == 2 && std::strcmp(argv[1], "--leak-child") == 0) return LeakThroughTheDriver();
  if (argc == 2 && std::strcmp(argv[1], "--leak-texture-child") == 0) {
    char filter[] = "--gtest_filter=DISABLED_LeakChild.*";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* args[] = {argv[0], filter, disabled, nullptr};
    int count = 3;
    ::testing::InitGoogleTest(&count, args);
    return RUN_ALL_TESTS();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
