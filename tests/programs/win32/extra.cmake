# The Windows programs under Wine as the system starts them, and host-side
# picture checks under Xvfb.
# Wine takes DOS paths; the build tree is on drive Z:.
set(scr_unix "${PROJECT_BINARY_DIR}/platform/win32/Marevia 3D.scr")

add_test(NAME win32_snapshot_png
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/snapshot_png.sh" "${CMAKE_CROSSCOMPILING_EMULATOR}"
          "${PROJECT_BINARY_DIR}/platform/win32/marevia-snapshot.exe" "${CMAKE_CURRENT_BINARY_DIR}")
add_test(NAME win32_scr_screenshot
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/scr_screenshot.sh" "${CMAKE_CROSSCOMPILING_EMULATOR}"
          "${scr_unix}" "${CMAKE_CURRENT_BINARY_DIR}")
set_tests_properties(win32_snapshot_png win32_scr_screenshot PROPERTIES TIMEOUT 120)
# Both put a test window on the shared display; one at a time.
set_tests_properties(win32_scr_screenshot PROPERTIES RESOURCE_LOCK marevia_test_window)

# The system around the saver in the run-mode tests (preview frame, message
# box reader); a console program of its own.
add_executable(marevia_saver_host "${CMAKE_CURRENT_LIST_DIR}/host/saver_host.cpp")
set_target_properties(marevia_saver_host PROPERTIES OUTPUT_NAME "saver-host")

# The run modes as the system starts them, under Wine on the test display.
string(REPLACE "/" "\\" scr_dos_arg "Z:${scr_unix}")
set(saver_host "${CMAKE_CURRENT_BINARY_DIR}/saver-host.exe")
add_test(NAME win32_scr_fullscreen
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/scr_fullscreen.sh" "${CMAKE_CROSSCOMPILING_EMULATOR}"
          "${scr_unix}" "${CMAKE_CURRENT_BINARY_DIR}" "${saver_host}")
add_test(NAME win32_scr_preview
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/scr_preview.sh" "${CMAKE_CROSSCOMPILING_EMULATOR}"
          "${saver_host}" "${scr_dos_arg}")
add_test(NAME win32_scr_no_direct3d
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/scr_no_direct3d.sh" "${CMAKE_CROSSCOMPILING_EMULATOR}"
          "${scr_unix}" "${saver_host}" "${CMAKE_CURRENT_BINARY_DIR}")
set_tests_properties(win32_scr_fullscreen win32_scr_preview win32_scr_no_direct3d PROPERTIES
  TIMEOUT 400 RESOURCE_LOCK marevia_test_window)
add_test(NAME win32_scr_mode_fallback
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/scr_mode_fallback.sh" "${CMAKE_CROSSCOMPILING_EMULATOR}"
          "${scr_unix}")
set_tests_properties(win32_scr_mode_fallback PROPERTIES TIMEOUT 400)

# The resources Explorer and the loader read from the built saver.
add_test(NAME win32_scr_resources
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/scr_resources.sh" "${scr_unix}" "${PROJECT_VERSION}")

# A scaled display (LogPixels 144) in Italian and in English: the dialogs of
# the demo and of the saver, and the full screen. Its own X server and prefix.
add_test(NAME win32_scr_raised_dpi
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/scr_raised_dpi.sh" "${CMAKE_CROSSCOMPILING_EMULATOR}"
          "${scr_unix}" "$<TARGET_FILE:marevia_dialogs_demo>"
          "${PROJECT_SOURCE_DIR}/tests/programs/dialogs/dialog_screens.sh" "${CMAKE_CURRENT_BINARY_DIR}/raised_dpi")
set_tests_properties(win32_scr_raised_dpi PROPERTIES TIMEOUT 900)
