# test_settings: the portable store with fakes, and the registry contract
# held to each build's own store (the registry or the settings file).
if(MAREVIA_PORTABLE_ONLY)
  file(GLOB backend_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/portable/*.cpp")
elseif(WIN32)
  file(GLOB backend_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/win32/*.cpp")
  target_link_libraries(${target} PRIVATE marevia_win32)
else()
  file(GLOB backend_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/linux/*.cpp")
  target_link_libraries(${target} PRIVATE marevia_linux_settings)
endif()
target_sources(${target} PRIVATE ${backend_tests})
