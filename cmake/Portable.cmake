# The portable Linux programs, built against the static Qt of scripts/setup-portable. What the
# disc carries is one file per program that starts on any x86-64 desktop: Qt, libxkbcommon, the
# xcb extension libraries, libjpeg-turbo, libstdc++ and libgcc are linked in; glibc, libX11,
# libX11-xcb, libxcb, fontconfig and FreeType come from the system, which every desktop has and
# whose configuration a private copy would read wrongly (tests/portable checks the list).

foreach(program dravixcd dravixcd-check)
  target_link_options(${program} PRIVATE -static-libgcc -static-libstdc++
    -Wl,--gc-sections -Wl,--as-needed -Wl,-Map=${CMAKE_BINARY_DIR}/${program}.map)
  # Stripped, for the disc; the debugging sections kept beside it, where gdb finds them by the
  # link the program carries.
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${program} ${program}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${program}.debug ${program}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${program}>
    VERBATIM)
endforeach()

# The menu draws on X11 alone (the xcb platform, which static Qt links by default); the author's
# tool also builds the main window offscreen. JPEG and icons are read by our own code, so Qt's
# readers stay out, as on Windows.
qt_import_plugins(dravixcd EXCLUDE Qt6::QJpegPlugin Qt6::QICOPlugin)
qt_import_plugins(dravixcd-check INCLUDE Qt6::QOffscreenIntegrationPlugin
  EXCLUDE Qt6::QJpegPlugin Qt6::QICOPlugin)
