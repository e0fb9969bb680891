# The real window under Wine and Xvfb (window_test.py): its still frame, the
# close button, and the start-failure message on a display without GLX. One Wine
# prefix of their own, so they run one at a time.
find_program(VELMO_XVFB Xvfb)
find_program(VELMO_XDOTOOL xdotool)
find_program(VELMO_IMPORT import)
if(NOT VELMO_XVFB OR NOT VELMO_XDOTOOL OR NOT VELMO_IMPORT)
  message(STATUS "Xvfb, xdotool or imagemagick missing: no window tests")
  return()
endif()

foreach(scenario still-frame start-failure)
  add_test(NAME window_${scenario}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/win/window_test.py ${scenario} --build ${CMAKE_BINARY_DIR})
  set_tests_properties(window_${scenario} PROPERTIES RESOURCE_LOCK velmo_window TIMEOUT 300)
endforeach()
