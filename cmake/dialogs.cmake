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
  COMMENT "Generating the dialog resources"
  VERBATIM)
add_custom_target(marevia_dialogs_rc DEPENDS "${MAREVIA_DIALOGS_RC}")
# marevia.rc finds the fragment on the resource compiler's include path.
add_compile_options("$<$<COMPILE_LANGUAGE:RC>:-I${PROJECT_BINARY_DIR}>")

# Every program that compiles marevia.rc waits for the fragment and is rebuilt
# when it changes.
function(marevia_dialog_resources_for_rc_users)
  foreach(target marevia_scr test_win32 test_dialogs marevia_dialogs_demo)
    if(TARGET ${target})
      add_dependencies(${target} marevia_dialogs_rc)
      set_property(SOURCE "${PROJECT_SOURCE_DIR}/resources/marevia.rc" TARGET_DIRECTORY ${target}
                   APPEND PROPERTY OBJECT_DEPENDS "${MAREVIA_DIALOGS_RC}")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL marevia_dialog_resources_for_rc_users)
