# test_overlay_win32: the status overlay on Direct3D 8 (Wine's, under Xvfb).
target_link_libraries(${target} PRIVATE marevia_win32)
