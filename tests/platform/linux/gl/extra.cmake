# test_platform_linux_gl needs the OpenGL device, and a display: ctest runs under xvfb-run.
target_link_libraries(${target} PRIVATE marevia_linux)
# The test window: marevia /t for a few frames, stopped by the test-only
# frame limit, must end cleanly.
add_test(NAME test_gl_window COMMAND marevia /t)
set_tests_properties(test_gl_window PROPERTIES ENVIRONMENT "MAREVIA_TEST_FRAMES=30" TIMEOUT 60)
add_test(NAME test_gl_window_dash COMMAND marevia -T)
set_tests_properties(test_gl_window_dash PROPERTIES ENVIRONMENT "MAREVIA_TEST_FRAMES=3" TIMEOUT 60)
# The window-close test drives the real program through X11.
find_package(X11 REQUIRED)
target_link_libraries(${target} PRIVATE X11::X11)
add_dependencies(${target} marevia)
target_compile_definitions(${target} PRIVATE MAREVIA_BINARY="$<TARGET_FILE:marevia>")
target_compile_definitions(${target} PRIVATE MAREVIA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# Each of these puts a window titled "Marevia 3D Screensaver" on the shared
# display, and the close test finds its window by that title: one at a time.
set_tests_properties(test_gl_window test_gl_window_dash PROPERTIES RESOURCE_LOCK marevia_test_window)
# Every case of the program puts a window on the shared display: one at a time.
set(program_uses_test_window ON)
# The device without clip control (older drivers): it mirrors the rows of a
# window's framebuffer in the vertex stage.
add_test(NAME test_gl_no_clip_control COMMAND ${target}
         "--gtest_filter=DirectDrawing.*:Snapshot.MomentAtTenSecondsMatchesTheReference")
set_tests_properties(test_gl_no_clip_control PROPERTIES
  ENVIRONMENT "MESA_GL_VERSION_OVERRIDE=3.3;MESA_EXTENSION_OVERRIDE=-GL_ARB_clip_control"
  RESOURCE_LOCK marevia_test_window)
