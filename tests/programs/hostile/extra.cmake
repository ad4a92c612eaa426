# The Linux saver started in a hostile environment (no sound device, no
# writable home, settings or log folder). It opens a window titled as the
# other window tests do: one at a time with them.
add_dependencies(${target} marevia)
target_compile_definitions(${target} PRIVATE MAREVIA_BINARY="$<TARGET_FILE:marevia>")
cmake_language(EVAL CODE
  "cmake_language(DEFER CALL set_tests_properties ${target} PROPERTIES RESOURCE_LOCK marevia_test_window)")
