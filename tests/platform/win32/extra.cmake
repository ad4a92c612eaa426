# test_platform_win32: the Windows back-end and the program the tests launch.
target_link_libraries(${target} PRIVATE marevia_win32)
add_dependencies(${target} marevia_scr marevia_snapshot)
# Wine takes DOS paths; the build tree is on drive Z:.
set(scr_unix "${PROJECT_BINARY_DIR}/platform/win32/Marevia 3D.scr")
string(REPLACE "/" "\\\\" scr_dos "Z:${scr_unix}")
target_compile_definitions(${target} PRIVATE "MAREVIA_SCR_PATH=\"${scr_dos}\"")
# What its version resource must say; GetFileVersionInfo reads it.
target_compile_definitions(${target} PRIVATE "MAREVIA_VERSION=\"${PROJECT_VERSION}\""
  MAREVIA_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} MAREVIA_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  MAREVIA_VERSION_PATCH=${PROJECT_VERSION_PATCH} "MAREVIA_COPYRIGHT_YEAR=\"${MAREVIA_COPYRIGHT_YEAR}\"")
target_link_libraries(${target} PRIVATE version)
target_link_libraries(${target} PRIVATE marevia_rc)
# Every case of the program puts a window on the shared display: one at a time.
set(program_uses_test_window ON)
