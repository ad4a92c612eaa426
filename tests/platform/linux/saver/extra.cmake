# test_platform_linux_saver: the X11/GLX back-end; its display tests skip
# without a display.
target_link_libraries(${target} PRIVATE marevia_linux_saver)
