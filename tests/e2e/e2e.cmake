# End-to-end tests of the real velmo-installer.exe under Wine and Xvfb (e2e.py).
# They share the loopback test server of the Windows tests and one Wine prefix of
# their own, so they run one at a time.
find_program(VELMO_XVFB Xvfb)
find_program(VELMO_XDOTOOL xdotool)
if(NOT VELMO_XVFB OR NOT VELMO_XDOTOOL)
  message(STATUS "Xvfb or xdotool missing: no end-to-end tests")
  return()
endif()

foreach(scenario install failed folder closed still)
  add_test(NAME e2e_${scenario}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/e2e/e2e.py ${scenario} --build ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e_${scenario} PROPERTIES
    FIXTURES_REQUIRED ${VELMO_TEST_SERVER_FIXTURE}
    RESOURCE_LOCK velmo_e2e
    TIMEOUT 300)
endforeach()
