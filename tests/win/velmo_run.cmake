# velmo-run.exe, the headless runner of the install and uninstall procedures, sits
# beside the test binaries (build/<tree>/velmo-run.exe) and is built with the same
# download address as the installer of the tree.
if(TARGET tool_velmo_run)
  set_target_properties(tool_velmo_run PROPERTIES OUTPUT_NAME velmo-run
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# The uninstall entry is one per Wine prefix, and the server's fixed names
# (version.txt, kovrun.exe, velmo-minecraft.txt, velmo-game.zip) one per build
# tree (the end-to-end tests serve them too, under their lock): the tests that use
# them never run side by side.
foreach(test_name win_install win_uninstall win_uninstall_entry win_launcher_data win_minecraft)
  if(TEST ${test_name})
    set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK "velmo_user_state;velmo_e2e")
  endif()
endforeach()
