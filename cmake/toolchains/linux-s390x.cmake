# IBM Z Linux, big-endian, run under qemu-s390x-static.
include(${CMAKE_CURRENT_LIST_DIR}/common-linux.cmake)
