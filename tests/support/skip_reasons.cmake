# CTest names a skipped test and never its reason: after every run in
# this build folder, tests/support/skip_reasons.sh prints each skip's
# reason, so that the README's test command shows why a test did not run.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CTestCustom.cmake
     CONTENT "set(CTEST_CUSTOM_POST_TEST \"sh \\\"${CMAKE_CURRENT_LIST_DIR}/skip_reasons.sh\\\" \\\"${CMAKE_BINARY_DIR}\\\"\")\n"
     @ONLY)
