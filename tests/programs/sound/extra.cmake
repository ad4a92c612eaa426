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
