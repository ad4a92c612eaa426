# Needs an OpenGL context (SDL window of the Linux back-end); meaningful in
# the linux-asan build, skipped elsewhere.
target_link_libraries(${target} PRIVATE marevia_linux)
target_compile_definitions(${target} PRIVATE LEAK_CHECK_BINARY="$<TARGET_FILE:${target}>")
