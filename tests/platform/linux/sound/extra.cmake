# The surf on SDL audio.
target_link_libraries(${target} PRIVATE marevia_linux_settings)
