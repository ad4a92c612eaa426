// The leak suppressions of the sanitizer build must not hide our leaks: a
// block we allocate and lose inside a call from Mesa's driver (here, in a
// GL debug-message callback) has to be reported. A rule naming the driver
// would swallow it, and with it any leak of ours made under a GL call.
#include <gtest/gtest.h>
#include <SDL.h>
#include <sys/wait.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/gl_window.h"

#if defined(__SANITIZE_ADDRESS__)
#define MAREVIA_ASAN 1
#else
#define MAREVIA_ASAN 0
#endif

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

TEST(LeakCheck, ALeakMadeUnderAGlCallIsReported) {
  if (!MAREVIA_ASAN) GTEST_SKIP() << "only the sanitizer build checks leaks";
  const std::string command = std::string("'") + LEAK_CHECK_BINARY + "' --leak-child 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  ASSERT_NE(WEXITSTATUS(status), 3) << "no OpenGL context\n" << out;
  EXPECT_NE(out.find("detected memory leaks"), std::string::npos) << out;
  EXPECT_NE(out.find("4321 byte(s)"), std::string::npos) << out;
  EXPECT_NE(out.find("LoseABlock"), std::string::npos) << out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--leak-child") == 0) return LeakThroughTheDriver();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
