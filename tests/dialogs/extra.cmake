# Included by tests/CMakeLists.txt for test_dialogs. Windows: the program's
# resources (generated dialog templates included) and the real dialog views;
# they are checked against the table under Wine.
if(WIN32)
  target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/resources/marevia.rc"
                 "${CMAKE_CURRENT_LIST_DIR}/win32/resources_test.cpp")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/resources")
  target_link_libraries(${target} PRIVATE marevia_win32)
endif()
