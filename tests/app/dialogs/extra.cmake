# test_app_dialogs: Windows: the program's
# resources (generated dialog templates included) and the real dialog views,
# checked against the table under Wine. Both builds: a demo program that
# shows one dialog, for the screenshot and click scripts.
# The version the configuration dialog must name.
target_compile_definitions(${target} PRIVATE "MAREVIA_VERSION=\"${PROJECT_VERSION}\"")
if(WIN32)
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_LIST_DIR}/win32/resources_test.cpp")
  target_link_libraries(${target} PRIVATE marevia_win32 marevia_rc)
  add_executable(marevia_dialogs_demo "${CMAKE_CURRENT_LIST_DIR}/demo/win32_dialog_demo.cpp")
  target_link_libraries(marevia_dialogs_demo PRIVATE marevia_win32 marevia_rc)
elseif(NOT MAREVIA_PORTABLE_ONLY)
  add_executable(marevia_dialogs_demo "${CMAKE_CURRENT_LIST_DIR}/demo/gtk_dialog_demo.cpp")
  target_link_libraries(marevia_dialogs_demo PRIVATE marevia_gtk_dialogs marevia_font_caches)
endif()
if(TARGET marevia_dialogs_demo)
  set_target_properties(marevia_dialogs_demo PROPERTIES OUTPUT_NAME "marevia-dialogs-demo")
  marevia_embed_assets(marevia_dialogs_demo)
  marevia_install_assets_at_start(marevia_dialogs_demo)
endif()
if(NOT WIN32 AND NOT MAREVIA_PORTABLE_ONLY)
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_LIST_DIR}/linux/gtk_layout_test.cpp"
                 "${CMAKE_CURRENT_LIST_DIR}/linux/xdg_open_test.cpp"
                 "${PROJECT_SOURCE_DIR}/tests/platform/linux/release_font_caches.cpp")
  target_link_libraries(${target} PRIVATE marevia_gtk_dialogs marevia_font_caches)
endif()
