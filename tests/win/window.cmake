# The real window under Wine and Xvfb (window_test.py): its still frame, the
# close button, and the start-failure message on a display without GLX. One Wine
# prefix of their own, so they run one at a time.
velmo_require_programs("window tests" ${VELMO_HARNESS_PROGRAMS} xwininfo:x11-utils xprop:x11-utils)

foreach(scenario still-frame start-failure)
  add_test(NAME window_${scenario}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/win/window_test.py ${scenario} --build ${CMAKE_BINARY_DIR})
  set_tests_properties(window_${scenario} PROPERTIES RESOURCE_LOCK velmo_window TIMEOUT 300)
endforeach()
