# The real program under Xvfb, one case per test: each case starts its own
# X server (scripts/with-xvfb), so they run side by side.
add_executable(marevia-test-window "${CMAKE_CURRENT_LIST_DIR}/x_window_helper.c")
target_link_libraries(marevia-test-window PRIVATE X11::X11)
set(run_modes "${CMAKE_CURRENT_LIST_DIR}/run_modes.sh")
foreach(case IN ITEMS two_screens window_id root xscreensaver_window preview_destroyed
                      sigint test_window_resize screen_4k screen_ultrawide no_display bad_options
                      frame_limit error_box full_input full_focus_loss
                      config_no_gl other_modes two_monitors second_instance window_geometry
                      surf_once signals limits)
  add_test(NAME linux_${case}
    COMMAND bash "${run_modes}" ${case} "$<TARGET_FILE:marevia>"
            "$<TARGET_FILE:marevia-test-window>" "${CMAKE_CURRENT_BINARY_DIR}/run_modes"
            "$<TARGET_FILE:marevia-test-monitors>")
  set_tests_properties(linux_${case} PROPERTIES TIMEOUT 420)
endforeach()
# The sanitized saver carries its own rules for third-party blocks
# (platform/linux/process/sanitizer_rules.cpp): the error box needs no file of its own.
if(CMAKE_CXX_FLAGS MATCHES "sanitize=address")
  set_tests_properties(linux_limits PROPERTIES ENVIRONMENT MAREVIA_SANITIZED=1)
endif()

# Monitors of one X screen, as `xrandr --setmonitor` sets them.
add_executable(marevia-test-monitors "${CMAKE_CURRENT_LIST_DIR}/x_monitor_helper.c")
target_link_libraries(marevia-test-monitors PRIVATE X11::X11 X11::Xrandr)
