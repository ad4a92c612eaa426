# The packaging tests, as scripts (included by packaging/packaging.cmake).
# They run programs on the shared display: one window at a time.
set(pkg_tests "${CMAKE_CURRENT_LIST_DIR}")
if(MAREVIA_PORTABLE_ONLY)
elseif(WIN32)
  set(scr "$<TARGET_FILE:marevia_scr>")
  add_test(NAME packaging_zip COMMAND bash "${pkg_tests}/windows_zip.sh" "${PROJECT_BINARY_DIR}")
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
    COMMAND bash "${pkg_tests}/install_tree.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  add_test(NAME packaging_deb COMMAND bash "${pkg_tests}/deb.sh" "${PROJECT_BINARY_DIR}")
  add_test(NAME packaging_xscreensaver
    COMMAND bash "${pkg_tests}/xscreensaver_daemon.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(packaging_install_tree packaging_deb packaging_xscreensaver PROPERTIES
    TIMEOUT 300 RESOURCE_LOCK marevia_test_window)
  # Until the hack draws on --root this one reports itself skipped.
  set_tests_properties(packaging_xscreensaver PROPERTIES SKIP_RETURN_CODE 77)
endif()
