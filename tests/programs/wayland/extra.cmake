# The real program under a headless sway (or mutter) of its own, one case per test.
add_executable(marevia-test-pointer "${CMAKE_CURRENT_LIST_DIR}/virtual_pointer_helper.c")
target_link_libraries(marevia-test-pointer PRIVATE marevia_wayland_protocols)
set(run_wayland "${CMAKE_CURRENT_LIST_DIR}/run_wayland.sh")
foreach(case IN ITEMS full_key full_pointer full_sigterm background test_window xdg_shell
                      no_socket compositor_dies odd_outputs swayidle dialogs output_added mutter)
  add_test(NAME wayland_${case}
    COMMAND bash "${run_wayland}" ${case} "$<TARGET_FILE:marevia>"
            "$<TARGET_FILE:marevia-test-pointer>" "${CMAKE_CURRENT_BINARY_DIR}/run_wayland")
  set_tests_properties(wayland_${case} PROPERTIES TIMEOUT 420)
endforeach()
# Two rounds, each with a saver at the lowest priority waiting on an idle
# timeout, a first frame and key presses: on a machine with every core busy
# its own deadlines (90 + 30 + 180 s a round) outlast the others' limit.
set_tests_properties(wayland_swayidle PROPERTIES TIMEOUT 720)
