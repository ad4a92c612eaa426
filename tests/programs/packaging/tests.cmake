# The packaging tests, as scripts (included by packaging/packaging.cmake).
# They run programs on the shared display: one window at a time.
set(pkg_tests "${CMAKE_CURRENT_LIST_DIR}")
if(MAREVIA_PORTABLE_ONLY)
elseif(WIN32)
  set(scr "$<TARGET_FILE:marevia_scr>")
  add_test(NAME packaging_zip COMMAND bash "${pkg_tests}/windows_zip.sh" "${PROJECT_BINARY_DIR}"
           "${PROJECT_VERSION}" "${PROJECT_SOURCE_DIR}/tests/programs/win32/list_resources.py")
  foreach(mode t s c)
    add_test(NAME packaging_windows_install_${mode}
      COMMAND bash "${pkg_tests}/windows_install.sh" "${PROJECT_BINARY_DIR}"
              "${PROJECT_SOURCE_DIR}/scripts/wine-run" ${mode})
    set_tests_properties(packaging_windows_install_${mode} PROPERTIES
      SKIP_RETURN_CODE 77 TIMEOUT 300 RESOURCE_LOCK marevia_test_window)
  endforeach()
  set_tests_properties(packaging_zip PROPERTIES TIMEOUT 120)
else()
  add_test(NAME packaging_install_tree
    COMMAND bash "${pkg_tests}/install_tree.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}"
            "${PROJECT_VERSION}")
  add_test(NAME packaging_deb COMMAND bash "${pkg_tests}/deb.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_VERSION}")
  add_test(NAME packaging_deps_lists COMMAND bash "${pkg_tests}/deps_lists.sh" "${PROJECT_SOURCE_DIR}")
  add_test(NAME packaging_xscreensaver_list
    COMMAND bash "${pkg_tests}/xscreensaver_list.sh" "${PROJECT_SOURCE_DIR}")
  add_test(NAME packaging_xscreensaver
    COMMAND bash "${pkg_tests}/xscreensaver_daemon.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  find_package(X11 REQUIRED)
  add_test(NAME packaging_xscreensaver_surf
    COMMAND bash "${pkg_tests}/xscreensaver_surf.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}"
            "$<TARGET_FILE:marevia-test-monitors>")
  add_test(NAME packaging_xscreensaver_settings
    COMMAND bash "${pkg_tests}/xscreensaver_settings.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  # One hack per monitor on a desktop of two RandR monitors.
  foreach(layout pair stacked)
    add_test(NAME packaging_xscreensaver_panorama_${layout}
      COMMAND bash "${pkg_tests}/xscreensaver_panorama.sh" "${PROJECT_BINARY_DIR}"
              "${PROJECT_SOURCE_DIR}" "$<TARGET_FILE:marevia-test-monitors>" ${layout})
    list(APPEND panorama_tests packaging_xscreensaver_panorama_${layout})
  endforeach()
  set_tests_properties(packaging_install_tree packaging_deb packaging_xscreensaver
                       packaging_xscreensaver_surf packaging_xscreensaver_settings ${panorama_tests} PROPERTIES
    TIMEOUT 300 RESOURCE_LOCK marevia_test_window)
  # Until the hack draws on --root the daemon test reports itself skipped;
  # the settings program's test skips when not run as root.
  set_tests_properties(packaging_xscreensaver packaging_xscreensaver_surf
                       packaging_xscreensaver_settings PROPERTIES SKIP_RETURN_CODE 77)
endif()
get_property(pkg_added DIRECTORY PROPERTY TESTS)
list(FILTER pkg_added INCLUDE REGEX "^packaging_")
if(pkg_added)
  marevia_label_tests("program;packaging" ${pkg_added})
endif()
# The settings program's test mounts over a system folder.
if(TEST packaging_xscreensaver_settings)
  set_property(TEST packaging_xscreensaver_settings APPEND PROPERTY LABELS root)
endif()
