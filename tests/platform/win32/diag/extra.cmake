# The log's file on Windows.
target_link_libraries(${target} PRIVATE marevia_win32 marevia_log_platform)
