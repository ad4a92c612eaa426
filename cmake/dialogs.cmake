# Windows: the dialog templates and strings of resources/dialogs.h become a
# resource-script fragment (dialogs.rc in the build tree) that
# resources/marevia.rc includes. The generator is a host program, built with
# the other host tools.
if(NOT WIN32)
  return()
endif()

set(MAREVIA_DIALOGS_RC "${PROJECT_BINARY_DIR}/dialogs.rc")
if(CMAKE_CROSSCOMPILING)
  set(DIALOGGEN "${PROJECT_BINARY_DIR}/host_tools/dialoggen/dialoggen")
else()
  set(DIALOGGEN $<TARGET_FILE:dialoggen>)
endif()
add_custom_command(
  OUTPUT "${MAREVIA_DIALOGS_RC}"
  COMMAND "${DIALOGGEN}" "${MAREVIA_DIALOGS_RC}"
  DEPENDS ${ASSETGEN_DEP} "${PROJECT_SOURCE_DIR}/resources/dialogs.h"
          "${PROJECT_SOURCE_DIR}/resources/cp1252.h" "${PROJECT_SOURCE_DIR}/tools/dialoggen/main.cpp"
          "${PROJECT_SOURCE_DIR}/settings/settings_table.h" "${PROJECT_SOURCE_DIR}/settings/settings_table.def"
  COMMENT "Generating the dialog resources"
  VERBATIM)
add_custom_target(marevia_dialogs_rc DEPENDS "${MAREVIA_DIALOGS_RC}")
# The manifest and the version resource carry the project's version; the
# licence's first copyright line gives the year.
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" copyright_line REGEX "^Copyright" LIMIT_COUNT 1)
string(REGEX MATCH "[0-9][0-9][0-9][0-9]" MAREVIA_COPYRIGHT_YEAR "${copyright_line}")
if(PROJECT_VERSION_PATCH STREQUAL "" OR NOT MAREVIA_COPYRIGHT_YEAR)
  message(FATAL_ERROR "the project's version (${PROJECT_VERSION}) must be MAJOR.MINOR.PATCH "
                      "and LICENSE must start with a dated Copyright line")
endif()
set(MAREVIA_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
configure_file("${PROJECT_SOURCE_DIR}/resources/marevia.manifest.in" "${PROJECT_BINARY_DIR}/marevia.manifest" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/resources/version.rc.in" "${PROJECT_BINARY_DIR}/version.rc" @ONLY)
set(MAREVIA_VERSION_RC "${PROJECT_BINARY_DIR}/version.rc")

# marevia.rc finds the fragment and the manifest on the resource compiler's
# include path, and the icon among the generated assets.
add_compile_options("$<$<COMPILE_LANGUAGE:RC>:-I${PROJECT_BINARY_DIR}>"
                    "$<$<COMPILE_LANGUAGE:RC>:-I${MAREVIA_ASSET_DIR}>")

# marevia.rc, compiled once, as a target the programs that show the dialogs
# and strings link (the saver, its dialog demo and their tests). It waits for
# the fragment and the icon and is rebuilt when they or the manifest change.
add_library(marevia_rc_objects OBJECT "${PROJECT_SOURCE_DIR}/resources/marevia.rc")
target_include_directories(marevia_rc_objects PRIVATE "${PROJECT_SOURCE_DIR}/resources")
add_dependencies(marevia_rc_objects marevia_dialogs_rc marevia_asset_files)
set_property(SOURCE "${PROJECT_SOURCE_DIR}/resources/marevia.rc" APPEND PROPERTY OBJECT_DEPENDS
             "${MAREVIA_DIALOGS_RC}" "${MAREVIA_ICON}" "${PROJECT_BINARY_DIR}/marevia.manifest")
add_library(marevia_rc INTERFACE)
target_include_directories(marevia_rc INTERFACE "${PROJECT_SOURCE_DIR}/resources")
# An object library's objects reach only the programs that name them.
target_link_libraries(marevia_rc INTERFACE marevia_rc_objects $<TARGET_OBJECTS:marevia_rc_objects>)
