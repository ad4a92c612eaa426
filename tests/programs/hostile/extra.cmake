# The Linux saver started in a hostile environment (no sound device, no
# writable home, settings or log folder). It opens a window titled as the
# other window tests do: one at a time with them.
add_dependencies(${target} marevia)
target_compile_definitions(${target} PRIVATE MAREVIA_BINARY="$<TARGET_FILE:marevia>")
# Every case of the program puts a window on the shared display: one at a time.
set(program_uses_test_window ON)
