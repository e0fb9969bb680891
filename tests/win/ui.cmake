# The toolkit's window under Wine and Xvfb (tests/win/ui_window.py): a small
# program on the toolkit is shown on an Xvfb display of its own and checked from
# X (size, position, also with a taskbar's work area, pixels, a click, the
# keyboard, a held key, its exit), then run where GLX is missing, where
# run_native must return its error instead.
find_program(VELMO_UI_XVFB Xvfb)
find_program(VELMO_UI_XDOTOOL xdotool)
find_program(VELMO_UI_IMPORT import)
find_program(VELMO_UI_XPROP xprop)
if(NOT VELMO_UI_XVFB OR NOT VELMO_UI_XDOTOOL OR NOT VELMO_UI_IMPORT OR NOT VELMO_UI_XPROP)
  message(STATUS "Xvfb, xdotool, imagemagick or x11-utils missing: no toolkit window test")
  return()
endif()

add_executable(ui_window_app ${CMAKE_CURRENT_LIST_DIR}/ui_window_app.cpp)
target_link_libraries(ui_window_app PRIVATE velmo_core)
target_compile_options(ui_window_app PRIVATE ${VELMO_WARNINGS})
set_target_properties(ui_window_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/ui-window)

add_test(NAME win_ui_window
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/ui_window.py
          --app $<TARGET_FILE:ui_window_app> --work ${CMAKE_BINARY_DIR}/ui-window)
set_tests_properties(win_ui_window PROPERTIES TIMEOUT 300)
