# How Qt for Windows is built (cmake -C this file). Each choice and why.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
# The tools that run during the build (moc, rcc, uic) are the host's own Qt 6.4.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
# One exe on the disc: Qt and the C/C++ runtime linked in, no DLL beside it.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "")
set(FEATURE_static_runtime ON CACHE BOOL "")
set(QT_BUILD_TESTS OFF CACHE BOOL "")
set(QT_BUILD_EXAMPLES OFF CACHE BOOL "")
# Third-party code Windows lacks comes from Qt's own copies; JPEG is the one exception: the
# menu decodes JPEG through libjpeg itself, so Qt uses the same cross-built libjpeg-turbo and
# the program links one libjpeg, not two with clashing symbols.
foreach(lib zlib png pcre2 freetype harfbuzz doubleconversion)
  set(FEATURE_system_${lib} OFF CACHE BOOL "")
endforeach()
set(FEATURE_system_jpeg ON CACHE BOOL "")
set(FEATURE_zstd OFF CACHE BOOL "")  # no zstd for MinGW in Debian; rcc data stays uncompressed or zlib
# Modules the menu does not use: smaller and faster to build.
foreach(f network sql printsupport concurrent xml dbus icu vulkan)
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# The tests are Qt widget tests (QTest events) and run under Wine as well.
set(FEATURE_testlib ON CACHE BOOL "")
# Debian's source leaves out wintab.h, which the Windows tablet support includes.
set(FEATURE_tabletevent OFF CACHE BOOL "")
# 6.4's windows platform plugin does not compile without OpenGL; "desktop" loads
# opengl32.dll, which every Windows has, only when something asks for OpenGL.
set(INPUT_opengl desktop CACHE STRING "")
