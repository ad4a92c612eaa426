# The real dialogs on the display: screenshots, Italian texts read back,
# OK and Cancel clicked (one window test at a time on the shared display).
if(TARGET marevia_dialogs_demo)
  if(WIN32)
    set(dialog_launcher "${CMAKE_CROSSCOMPILING_EMULATOR}")
    set(dialog_saver marevia_scr)
  else()
    set(dialog_launcher "")
    set(dialog_saver marevia)
  endif()
  add_test(NAME dialogs_on_screen
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/dialog_screens.sh" "${dialog_launcher}"
            "$<TARGET_FILE:marevia_dialogs_demo>" "$<TARGET_FILE:${dialog_saver}>"
            "${CMAKE_CURRENT_BINARY_DIR}/dialog_screens")
  set_tests_properties(dialogs_on_screen PROPERTIES TIMEOUT 240 RESOURCE_LOCK marevia_test_window)
endif()
