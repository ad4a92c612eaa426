# The log after a run of the real program, on the shared test display.
if(NOT MAREVIA_PORTABLE_ONLY)
  if(WIN32)
    add_test(NAME settings_log_after_run
      COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/log_after_run.sh" "${CMAKE_CROSSCOMPILING_EMULATOR}"
              "${PROJECT_BINARY_DIR}/platform/win32/Marevia 3D.scr")
  else()
    add_test(NAME settings_log_after_run
      COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/log_after_run.sh" linux "$<TARGET_FILE:marevia>")
  endif()
  set_tests_properties(settings_log_after_run PROPERTIES TIMEOUT 180 RESOURCE_LOCK marevia_test_window)
endif()

# Instances of the Linux saver started together on a damaged settings file.
if(NOT MAREVIA_PORTABLE_ONLY AND NOT WIN32)
  add_test(NAME settings_instances_together
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/instances_together.sh" "$<TARGET_FILE:marevia>")
  # They run on the display ctest runs under (display_present in tests/CMakeLists.txt).
  set_tests_properties(settings_instances_together PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED marevia_display)
endif()
