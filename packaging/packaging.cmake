# Install rules and packages. Linux: the xscreensaver hack where the daemon
# looks for hacks, its settings description, a man page and the licence, as
# `cmake --install` and as a .deb. Windows: "Marevia 3D.scr" with a
# read-me in a zip. Both from `cpack` (or the `package` target).
set(pkg_src "${PROJECT_SOURCE_DIR}/packaging")
set(pkg_out "${PROJECT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${pkg_out}")

set(CPACK_PACKAGE_NAME "marevia")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the Marevia 3D authors")
set(CPACK_PACKAGE_CONTACT "Marevia 3D authors <authors@marevia.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "underwater 3D screensaver")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
# Release packages carry no debug information (the build is RelWithDebInfo).
set(CPACK_STRIP_FILES ON)

if(MAREVIA_PORTABLE_ONLY)
  # Nothing to install without the back-ends.
elseif(WIN32)
  # Windows users open these with Notepad: CRLF line ends, and a UTF-8 mark so
  # that every Notepad shows the Italian accents.
  function(marevia_windows_text in out)
    file(READ "${in}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    string(ASCII 239 187 191 bom)
    file(WRITE "${out}" "${bom}${text}")
  endfunction()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${pkg_src}/windows/LEGGIMI-README.txt" "${PROJECT_SOURCE_DIR}/LICENSE")
  marevia_windows_text("${pkg_src}/windows/LEGGIMI-README.txt" "${pkg_out}/LEGGIMI-README.txt")
  marevia_windows_text("${PROJECT_SOURCE_DIR}/LICENSE" "${pkg_out}/LICENSE.txt")

  install(TARGETS marevia_scr RUNTIME DESTINATION .)
  install(FILES "${pkg_out}/LEGGIMI-README.txt" "${pkg_out}/LICENSE.txt" DESTINATION .)

  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "Marevia-3D-${PROJECT_VERSION}-windows-x64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  include(GNUInstallDirs)
  # Debian's xscreensaver runs hacks from here and reads their descriptions
  # from the config folder; a link on the PATH lets the user (and a daemon
  # with another hack folder) start it by name.
  set(MAREVIA_HACKDIR "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")
  set(MAREVIA_CONFIGDIR "${CMAKE_INSTALL_DATADIR}/xscreensaver/config")
  install(TARGETS marevia RUNTIME DESTINATION "${MAREVIA_HACKDIR}")
  file(RELATIVE_PATH hack_from_bin "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${MAREVIA_HACKDIR}/marevia")
  file(CREATE_LINK "${hack_from_bin}" "${pkg_out}/marevia" SYMBOLIC)
  install(FILES "${pkg_out}/marevia" DESTINATION "${CMAKE_INSTALL_BINDIR}")
  # The description's settings and the man page's setting options are
  # written from the settings table (tools/settingsgen).
  set(settings_table "${PROJECT_SOURCE_DIR}/settings/settings_table.def"
                     "${PROJECT_SOURCE_DIR}/settings/settings_table.h")
  add_custom_command(OUTPUT "${pkg_out}/marevia.xml"
    COMMAND settingsgen xml "${pkg_src}/marevia.xml.in" "${pkg_out}/marevia.xml"
    DEPENDS settingsgen "${pkg_src}/marevia.xml.in" ${settings_table} VERBATIM)
  install(FILES "${pkg_out}/marevia.xml" DESTINATION "${MAREVIA_CONFIGDIR}")
  # Lists the hack in the user's ~/.xscreensaver: Debian's xscreensaver has
  # no folder a package can add a hack to.
  install(PROGRAMS "${pkg_src}/marevia-xscreensaver" DESTINATION "${CMAKE_INSTALL_BINDIR}")

  # Man page and changelog are shipped compressed, without a time stamp (reproducible).
  # The page's header names the project's version.
  configure_file("${pkg_src}/marevia.6.in" "${pkg_out}/marevia.6.in" @ONLY)
  add_custom_command(OUTPUT "${pkg_out}/marevia.6"
    COMMAND settingsgen man "${pkg_out}/marevia.6.in" "${pkg_out}/marevia.6"
    DEPENDS settingsgen "${pkg_out}/marevia.6.in" ${settings_table} VERBATIM)
  add_custom_command(OUTPUT "${pkg_out}/marevia.6.gz"
    COMMAND sh -c "gzip -9n < '${pkg_out}/marevia.6' > '${pkg_out}/marevia.6.gz'"
    DEPENDS "${pkg_out}/marevia.6" VERBATIM)
  add_custom_command(OUTPUT "${pkg_out}/changelog.gz"
    COMMAND sh -c "gzip -9n < '${pkg_src}/changelog' > '${pkg_out}/changelog.gz'"
    DEPENDS "${pkg_src}/changelog" VERBATIM)
  add_custom_command(OUTPUT "${pkg_out}/marevia-xscreensaver.1.gz"
    COMMAND sh -c "gzip -9n < '${pkg_src}/marevia-xscreensaver.1' > '${pkg_out}/marevia-xscreensaver.1.gz'"
    DEPENDS "${pkg_src}/marevia-xscreensaver.1" VERBATIM)
  add_custom_target(marevia_man ALL DEPENDS "${pkg_out}/marevia.6.gz" "${pkg_out}/changelog.gz"
                    "${pkg_out}/marevia-xscreensaver.1.gz" "${pkg_out}/marevia.xml")
  install(FILES "${pkg_out}/marevia.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
  install(FILES "${pkg_out}/marevia-xscreensaver.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${pkg_out}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}"
          RENAME copyright)

  set(CPACK_GENERATOR "DEB")
  set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
  set(CPACK_DEBIAN_PACKAGE_SECTION "x11")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  # Depends: the shared libraries the program links, found by dpkg-shlibdeps
  # (libglx0 brings the Mesa driver). The package test checks that a clean
  # machine gets every library the program loads, opened at run time or not.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Marevia 3D draws a sandy seabed with rocks, a wreck and a chest, swaying
sea grass, fish circling the viewer, two sharks on long loops, shafts of
sunlight, a rippling water surface and caustic light on the sand, with the
sound of the surf. It is an xscreensaver hack, runs natively on Wayland
compositors (started by swayidle, hypridle and the like) and also on its own
in a test window or full screen. It needs OpenGL 3.3.")
endif()

include(CPack)

if(MAREVIA_TESTS)
  include("${PROJECT_SOURCE_DIR}/tests/programs/packaging/tests.cmake")
endif()
