# End-to-end tests of the real velmo-installer.exe under Wine and Xvfb (e2e.py).
# They share the loopback test server of the Windows tests and one Wine prefix of
# their own, so they run one at a time.
velmo_require_programs("end-to-end tests" ${VELMO_HARNESS_PROGRAMS})

foreach(scenario install failed folder closed still)
  add_test(NAME e2e_${scenario}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/e2e/e2e.py ${scenario} --build ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e_${scenario} PROPERTIES
    FIXTURES_REQUIRED ${VELMO_TEST_SERVER_FIXTURE}
    RESOURCE_LOCK velmo_e2e
    TIMEOUT 300)
endforeach()
