# The log's page with each build's own file part; the portable build borrows
# the Windows one, which uses the C run-time alone.
if(MAREVIA_PORTABLE_ONLY)
  target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/platform/win32/log_file_win32.cpp")
else()
  # After the page that calls it.
  target_link_libraries(${target} PRIVATE marevia_diag marevia_log_platform)
endif()
