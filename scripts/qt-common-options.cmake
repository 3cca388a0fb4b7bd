# What Qt for Windows (scripts/windows/qt-options.cmake) and the portable Linux Qt
# (scripts/portable/qt-options.cmake) share: included by both, so a cut made for one program is
# made for the other. Each choice and why.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
# The tools that run during the build (moc, rcc, uic) are the host's own Qt 6.4: neither build
# spends its time making them again.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
# One program on the disc: Qt linked in, no library beside it.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "")
set(QT_BUILD_TESTS OFF CACHE BOOL "")
set(QT_BUILD_EXAMPLES OFF CACHE BOOL "")
# Nor the tools Qt would build for the target system: we build with CMake, for no Android.
set(FEATURE_qmake OFF CACHE BOOL "")
set(FEATURE_androiddeployqt OFF CACHE BOOL "")
# The menu decodes JPEG through libjpeg itself, so Qt uses the same libjpeg-turbo that we build
# and the program links one libjpeg, not two with clashing symbols.
set(FEATURE_system_jpeg ON CACHE BOOL "")
# Third-party code that is not on every machine comes from Qt's own copies.
foreach(lib zlib png pcre2 harfbuzz doubleconversion)
  set(FEATURE_system_${lib} OFF CACHE BOOL "")
endforeach()
set(FEATURE_zstd OFF CACHE BOOL "")  # rcc data stays uncompressed or zlib; no libzstd to need
# Modules the menu does not use: smaller and faster to build.
foreach(f network sql printsupport concurrent xml icu vulkan)
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# The program is read from a CD at every start, so Qt is built for size: -Os costs nothing the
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
# program) goes. No style sheets: the skin colours the widgets through palettes and its own
# painting. SHA-3 only the small way (nothing hashes with it), and only the Gregorian calendar.
foreach(f mimetype style-stylesheet sha3-fast jalalicalendar islamiccivilcalendar hijricalendar)
  string(REPLACE "-" "_" f "${f}")
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# Painting only in 8 bits a channel: the 16-bit and floating-point raster paths (image formats
# the menu never makes; a 16-bit PNG is still read, and drawn after conversion). No time zones
# (the menu shows no times).
foreach(f raster-64bit raster-fp timezone)
  string(REPLACE "-" "_" f "${f}")
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# No text shaping by HarfBuzz (0.5 MB): the menu's text is Latin (Croatian letters come
# precomposed from code page 1250), which Qt lays out from the font's own glyphs and kerning
# pairs without it.
set(INPUT_harfbuzz no CACHE STRING "")
set(FEATURE_harfbuzz OFF CACHE BOOL "")
