# 64-bit big-endian s390x with Debian's g++-s390x-linux-gnu, run under
# qemu-user (Debian package qemu-user).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(LBM640_CROSS_TRIPLE s390x-linux-gnu)
set(LBM640_CROSS_EMULATOR qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
