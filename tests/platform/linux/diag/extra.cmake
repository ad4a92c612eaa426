# The log's file on Linux: its path from the settings file, the files it
# keeps away from.
target_link_libraries(${target} PRIVATE marevia_linux_settings marevia_log_platform)
