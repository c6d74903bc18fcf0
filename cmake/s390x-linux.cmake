# IBM Z Linux, big-endian, with g++-s390x-linux-gnu; the suite runs under
# qemu-s390x-static.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(foreign_triplet s390x-linux-gnu)
set(foreign_qemu s390x)
include(${CMAKE_CURRENT_LIST_DIR}/foreign-linux.cmake)
