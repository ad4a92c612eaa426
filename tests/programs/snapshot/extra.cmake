# marevia-snapshot as a user runs it: signals, progress, a failing disk, no
# display. The tests start the real program.
add_dependencies(${target} marevia-snapshot)
target_compile_definitions(${target} PRIVATE SNAPSHOT_BINARY="$<TARGET_FILE:marevia-snapshot>")
