# 32-bit x86 (a 32-bit size_t, and no SSE2 by Debian's default) with
# Debian's g++-i686-linux-gnu. The static programs run on an x86-64 host as
# they are.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LBM640_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
