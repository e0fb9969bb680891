# A shortcut written by the installer's writer under Wine, read back by lnkinfo.
add_test(NAME win_shortcuts_lnkinfo
  COMMAND ${PROJECT_SOURCE_DIR}/tests/tools/lnkinfo_check.sh
          ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wineprefix
          $<TARGET_FILE:tool_write_link>)
