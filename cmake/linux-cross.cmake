# Shared by the Linux cross toolchain files: Debian's cross compiler for
# LBM640_CROSS_TRIPLE (package g++-TRIPLE), its libraries from
# /usr/TRIPLE, programs linked statically (as static PIEs where the target's
# C library allows) so that they need no library of the target at run time, and run through LBM640_CROSS_EMULATOR where the
# host cannot run them itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LBM640_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LBM640_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${LBM640_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(LBM640_STATIC ON CACHE BOOL "Link the programs statically")
if(LBM640_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LBM640_CROSS_EMULATOR})
endif()
