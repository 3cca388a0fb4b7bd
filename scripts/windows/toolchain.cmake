# Cross-compiling for 64-bit Windows with Debian's MinGW-w64. The -posix compilers: Qt 6 needs
# the C++ thread library, which the -win32 thread model of MinGW lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every function and datum in its own section, so the final link drops what the menu never
# calls (--gc-sections): the exe is read from a CD at every start. No jump tables: for Windows
# GCC puts a switch's table in the object's one shared .rdata section, which is not a section
# of the function's own, so the linker must keep it, and with it every function whose switch
# has one, and all they call (QRhi::create kept both rendering back ends alive that way).
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections -fno-jump-tables")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections -fno-jump-tables")
