# 64-bit ARM (no SSE2, and a plain char without a sign) with Debian's
# g++-aarch64-linux-gnu, run under qemu-user (Debian package qemu-user).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LBM640_CROSS_TRIPLE aarch64-linux-gnu)
set(LBM640_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
