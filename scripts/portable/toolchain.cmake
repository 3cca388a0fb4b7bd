# The portable Linux build: the host's own compiler, named as a cross build so that Qt takes its
# build tools (moc, rcc, uic) from the host's Qt instead of making them again.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# The static libraries we build (Qt, libjpeg-turbo, libarchive, libxkbcommon) and the static
# xcb extension libraries copied beside them are found here before the system's shared ones.
list(PREPEND CMAKE_PREFIX_PATH ${CMAKE_CURRENT_LIST_DIR})
# Every function and datum in its own section, so that the final link drops what the programs
# never call (--gc-sections): the program is read from a CD at every start.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
