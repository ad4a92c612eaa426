# Needs an OpenGL context (SDL window of the Linux back-end); built in the
# linux-asan build only (SANITIZED_ONLY): elsewhere nothing checks leaks.
target_link_libraries(${target} PRIVATE marevia_linux)
# The text children paint with the saver's painter and release its caches.
target_link_libraries(${target} PRIVATE marevia_linux_saver)
# The texture child runs on the OpenGL tests' shared context and its teardown.
target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/platform/linux/gl/gl_test_context.cpp")
target_compile_definitions(${target} PRIVATE LEAK_CHECK_BINARY="$<TARGET_FILE:${target}>")
