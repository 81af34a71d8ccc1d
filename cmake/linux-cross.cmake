# Shared by the Linux cross toolchain files: Debian's cross compiler for
# LBM640_CROSS_TRIPLE (package g++-TRIPLE), its libraries from
# /usr/TRIPLE, programs linked statically so that they need no library of
# the target at run time, and run through LBM640_CROSS_EMULATOR where the
# host cannot run them itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LBM640_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LBM640_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${LBM640_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
if(LBM640_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LBM640_CROSS_EMULATOR})
endif()
