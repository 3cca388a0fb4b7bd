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
# The exe is read from a CD at every start, so Qt is built for size: -Os costs nothing the
# start-up and selection benchmarks can see (bench/RESULTS.md), and halves what comes off the disc.
set(FEATURE_optimize_size ON CACHE BOOL "")
# Widgets and dialogs the menu and the author's tool never create. Most would be dropped by the
# linker anyway; these are the ones a style, an event filter or a virtual table keeps alive.
# Not in the list although unused: the check box, radio button, group box, combo box, spin box,
# slider, stacked widget, form layout, main window, tool bar, menu bar, message box, button box,
# input dialog, tab bar, tab widget and table view, because the Windows Vista style (the menu's
# look) and Qt's own compatibility code use them unconditionally and do not build without them.
foreach(f
    calendarwidget datetimeedit dial progressbar lcdnumber keysequenceedit
    dockwidget statusbar statustip sizegrip splitter mdiarea fontcombobox
    completer fscompleter datawidgetmapper commandlinkbutton splashscreen
    textbrowser syntaxhighlighter undoview graphicsview graphicseffect effects scroller
    columnview tablewidget listwidget
    errormessage colordialog filedialog fontdialog progressdialog wizard)
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# Text import and export, printing to PDF, movies, the tray, session management, undo: nothing
# on a disc menu reads or writes documents. PPM and XBM: no disc picture comes in those formats.
foreach(f textmarkdownreader textmarkdownwriter textodfwriter pdf movie systemtrayicon
    sessionmanager whatsthis undocommand undostack undogroup picture imageformat_ppm imageformat_xbm)
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# No touch gestures (the menu is used with a mouse and keys), no shared memory between processes.
foreach(f gestures sharedmemory systemsemaphore)
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# Nothing asks what type a file is by its name or content: the MIME database (0.7 MB in the
# exe) goes. No style sheets: the skin colours the widgets through palettes and its own painting.
# SHA-3 only the small way (nothing hashes with it), and only the Gregorian calendar.
foreach(f mimetype style-stylesheet sha3-fast jalalicalendar islamiccivilcalendar hijricalendar)
  string(REPLACE "-" "_" f "${f}")
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# Painting only in 8 bits a channel: the 16-bit and floating-point raster paths (image formats
# the menu never makes; a 16-bit PNG is still read, and drawn after conversion). Text through
# GDI as Qt draws it by default, so DirectWrite's engine goes. No time zones (the menu shows no
# times), and no loading of plugins from folders: every plugin is linked in, so looking for more
# beside the exe would only cost seeks on the disc. Drag and drop stays although nothing is
# dragged: Qt 6.4's QApplication does not compile without it (an #endif in the wrong place).
foreach(f raster-64bit raster-fp directwrite directwrite3 timezone library)
  string(REPLACE "-" "_" f "${f}")
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# No text shaping by HarfBuzz (0.5 MB): the menu's text is Latin (Croatian letters come
# precomposed from code page 1250), which Qt lays out from the font's own glyphs and kerning
# pairs without it, as GDI does in the system's own tree and labels.
set(INPUT_harfbuzz no CACHE STRING "")
set(FEATURE_harfbuzz OFF CACHE BOOL "")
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
