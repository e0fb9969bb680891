# The loopback HTTPS test server that every Windows test runs with: a CTest
# fixture starts it (and trusts its CA inside the build's Wine prefix) before the
# first test that needs it and stops it after the last one.
#
# The server listens on 127.0.0.1:VELMO_TEST_PORT (its CONNECT proxy on the next
# port, a copy with an untrusted certificate on the one after, a plain-HTTP copy
# on the third) and serves the folder build/<tree>/test-server/vels under /vels/.
# The test build downloads from it: without a VELMO_DOWNLOAD_BASE of its own the
# tree gets DOWNLOAD_BASE = https://localhost:VELMO_TEST_PORT/vels/; a base of
# that form with another port moves the server to that port.
set(VELMO_TEST_PORT 47443 CACHE STRING "Port of the loopback HTTPS test server (it also uses the next three)")

if(VELMO_DOWNLOAD_BASE MATCHES "^https://localhost:([0-9]+)/vels/$")
  set(VELMO_TEST_SERVER_PORT ${CMAKE_MATCH_1})
elseif(NOT VELMO_DOWNLOAD_BASE)
  set(VELMO_TEST_SERVER_PORT ${VELMO_TEST_PORT})
  target_compile_definitions(velmo_core PUBLIC
    VELMO_DOWNLOAD_BASE="https://localhost:${VELMO_TEST_SERVER_PORT}/vels/")
else()
  set(VELMO_TEST_SERVER_PORT ${VELMO_TEST_PORT})
  message(WARNING "VELMO_DOWNLOAD_BASE is ${VELMO_DOWNLOAD_BASE}: the Windows tests that download "
                  "expect https://localhost:${VELMO_TEST_SERVER_PORT}/vels/")
endif()

set(VELMO_TEST_SERVER_FIXTURE velmo_test_server)
set(velmo_fixture_script ${PROJECT_SOURCE_DIR}/tests/tools/test_server_fixture)

add_test(NAME test_server_start
  COMMAND ${velmo_fixture_script} start ${CMAKE_BINARY_DIR} ${VELMO_TEST_SERVER_PORT})
add_test(NAME test_server_stop COMMAND ${velmo_fixture_script} stop ${CMAKE_BINARY_DIR})
set_tests_properties(test_server_start PROPERTIES FIXTURES_SETUP ${VELMO_TEST_SERVER_FIXTURE})
set_tests_properties(test_server_stop PROPERTIES FIXTURES_CLEANUP ${VELMO_TEST_SERVER_FIXTURE})

# Every other test of this folder needs the server, also those added further
# down (the call runs once the folder is read).
function(velmo_require_test_server)
  get_property(tests DIRECTORY ${PROJECT_SOURCE_DIR}/tests PROPERTY TESTS)
  list(REMOVE_ITEM tests test_server_start test_server_stop)
  foreach(test ${tests})
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${VELMO_TEST_SERVER_FIXTURE})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}/tests CALL velmo_require_test_server)
include(${CMAKE_CURRENT_LIST_DIR}/shortcuts.cmake OPTIONAL)

# The headless runner velmo-run.exe and the locks of the tests that share user state.
include(${CMAKE_CURRENT_LIST_DIR}/velmo_run.cmake)
include(${PROJECT_SOURCE_DIR}/tests/e2e/e2e.cmake)

# The real window under Wine and Xvfb.
include(${CMAKE_CURRENT_LIST_DIR}/window.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ui.cmake OPTIONAL)

# Tests of paths outside the ANSI code page count on the code page that Wine takes
# for this locale, 1252.
foreach(test_name win_launcher_data win_text)
  if(TEST ${test_name})
    set_property(TEST ${test_name} APPEND PROPERTY ENVIRONMENT LC_ALL=C.UTF-8)
  endif()
endforeach()
