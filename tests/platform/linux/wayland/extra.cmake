# test_platform_linux_wayland: the Wayland back-end's own rules (outputs, the back-end choice).
target_link_libraries(${target} PRIVATE marevia_wayland_saver)
