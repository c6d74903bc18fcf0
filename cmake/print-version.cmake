# Prints the version project() declares, for shell:
#
#   cmake -P cmake/print-version.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/modules/version.cmake)
project_version(version ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt)
# message() writes to standard error; echo, to standard output.
execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${version})
