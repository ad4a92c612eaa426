# test_settings: the portable store and player with fakes, plus each build's
# own back-ends (registry or settings file, sound, log, overrides).
if(MAREVIA_PORTABLE_ONLY)
  file(GLOB backend_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/portable/*.cpp")
  # The Windows part of the log has no platform header: it serves here too.
  list(APPEND backend_tests "${PROJECT_SOURCE_DIR}/diag/win32/log_file_win32.cpp")
elseif(WIN32)
  file(GLOB backend_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/win32/*.cpp")
  target_link_libraries(${target} PRIVATE marevia_win32 marevia_log_platform)
else()
  file(GLOB backend_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/linux/*.cpp")
  target_link_libraries(${target} PRIVATE marevia_linux_settings marevia_log_platform)
endif()
target_sources(${target} PRIVATE ${backend_tests})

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

# The sound probe: the real player on this build's sound system, captured
# (SDL's disk driver; an ALSA file device under Wine) and measured.
if(NOT MAREVIA_PORTABLE_ONLY)
  set(probe_dir "${CMAKE_CURRENT_LIST_DIR}/probe")
  if(WIN32)
    add_executable(marevia_sound_probe "${probe_dir}/sound_probe.cpp" "${probe_dir}/sound_probe_win32.cpp")
    target_link_libraries(marevia_sound_probe PRIVATE marevia_win32)
    set(probe_runner "${CMAKE_CROSSCOMPILING_EMULATOR}")
  else()
    add_executable(marevia_sound_probe "${probe_dir}/sound_probe.cpp" "${probe_dir}/sound_probe_linux.cpp")
    target_link_libraries(marevia_sound_probe PRIVATE marevia_linux_settings)
    set(probe_runner linux)
  endif()
  set_target_properties(marevia_sound_probe PROPERTIES OUTPUT_NAME "marevia-sound-probe")
  marevia_embed_assets(marevia_sound_probe)
  marevia_install_assets_at_start(marevia_sound_probe)
  add_test(NAME settings_sound_capture
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/sound_capture.sh" "${probe_runner}"
            "$<TARGET_FILE:marevia_sound_probe>" "${probe_dir}/capture_check.py")
  set_tests_properties(settings_sound_capture PROPERTIES TIMEOUT 300)
endif()

# The Linux saver's own sound with the hack's setting options.
if(NOT MAREVIA_PORTABLE_ONLY AND NOT WIN32)
  add_test(NAME settings_saver_sound
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/saver_sound_run.sh" "$<TARGET_FILE:marevia>"
            "${CMAKE_CURRENT_LIST_DIR}/probe/capture_check.py")
  # Four runs of 120 frames each: on a machine with every core busy they take
  # minutes, not seconds.
  set_tests_properties(settings_saver_sound PROPERTIES TIMEOUT 600 RESOURCE_LOCK marevia_test_window)
endif()

# Instances of the Linux saver started together on a damaged settings file.
if(NOT MAREVIA_PORTABLE_ONLY AND NOT WIN32)
  add_test(NAME settings_instances_together
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/instances_together.sh" "$<TARGET_FILE:marevia>")
  # They run on the display ctest runs under (display_present in tests/CMakeLists.txt).
  set_tests_properties(settings_instances_together PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED marevia_display)
endif()
