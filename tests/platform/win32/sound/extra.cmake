# The surf on DirectSound (Wine's).
target_link_libraries(${target} PRIVATE marevia_win32)
