# The settings file and the hack's setting overrides.
target_link_libraries(${target} PRIVATE marevia_linux_settings)
