# test_overlay_gl: the status overlay on the OpenGL device; needs a display
# (ctest runs under xvfb-run) and shares the OpenGL tests' hidden window.
target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/platform/linux/gl/gl_test_context.cpp")
target_link_libraries(${target} PRIVATE marevia_linux)
