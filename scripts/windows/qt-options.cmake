# How Qt for Windows is built (cmake -C this file): what it shares with the portable Linux Qt,
# then what is Windows' own. Each choice and why.
include(${CMAKE_CURRENT_LIST_DIR}/../qt-common-options.cmake)
# The C/C++ runtime linked in too: no DLL beside the exe.
set(FEATURE_static_runtime ON CACHE BOOL "")
# Windows has no FreeType; Qt's own copy (GDI draws the text, FreeType is only linked).
set(FEATURE_system_freetype OFF CACHE BOOL "")
set(FEATURE_dbus OFF CACHE BOOL "")  # screen readers on Windows speak UI Automation
# The tests are Qt widget tests (QTest events) and run under Wine as well.
set(FEATURE_testlib ON CACHE BOOL "")
# Debian's source leaves out wintab.h, which the Windows tablet support includes.
set(FEATURE_tabletevent OFF CACHE BOOL "")
# 6.4's windows platform plugin does not compile without OpenGL; "desktop" loads
# opengl32.dll, which every Windows has, only when something asks for OpenGL.
set(INPUT_opengl desktop CACHE STRING "")
# Text through GDI as Qt draws it by default, so DirectWrite's engine goes. No loading of
# plugins from folders: every plugin is linked in, so looking for more beside the exe would only
# cost seeks on the disc. Drag and drop stays although nothing is dragged: Qt 6.4's QApplication
# does not compile without it (an #endif in the wrong place).
foreach(f directwrite directwrite3 library)
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# No regular expressions (PCRE2 and its JIT, 0.4 MB, kept alive by Qt's table of built-in
# types): nothing of ours uses them. Qt 6.4 builds so only with patches/qt6-base/03 (its core
# asked for PCRE2 regardless, and its file system model called a function that is left out).
# Without them QDir's name filters filter nothing: our code names files by hand, tests too.
set(FEATURE_regularexpression OFF CACHE BOOL "")
# Kept on purpose: item views, tree view, list view and line edit (the tree and the search page),
# push button, tool tips, the scroll bars, QDialog (About), accessibility (screen readers),
# high-DPI scaling, the Windows and Fusion styles (the tree's look; the author's tool offscreen),
# menus (a line edit's context menu), processes, settings and temporary files
# (the tests use them), JSON (the author's tool), and the JPEG, GIF and ICO image plugins: the
# menu links only GIF (cmake/Windows.cmake), the benchmark's bare window shows its JPEG through Qt.
