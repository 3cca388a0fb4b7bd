# The Windows programs, cross-built with MinGW-w64 against the static Qt of scripts/setup-windows.
# What the disc carries is one file per program: Qt, the C and C++ runtimes and libjpeg are linked
# in, so it imports only DLLs every Windows has (tests/windows checks the import table).

foreach(program dravixcd dravixcd-check)
  # Static runtimes: no libstdc++, libgcc or winpthread DLL beside the exe.
  target_link_options(${program} PRIVATE -static -static-libgcc -static-libstdc++)
  # The exe is read from a CD at every start: drop every function nobody calls, and the symbols.
  # The link map says what was kept and why (bench/RESULTS.md, the size table).
  target_link_options(${program} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wl,--gc-sections -s>
    -Wl,-Map=${CMAKE_BINARY_DIR}/${program}.map)
endforeach()

# Icon, version information and manifest, one resource script for both programs.
set(DRAVIX_ICON ${CMAKE_SOURCE_DIR}/resources/images/dravixcd.ico)
set(DRAVIX_MANIFEST ${CMAKE_SOURCE_DIR}/app/windows/dravixcd.manifest)
function(dravix_windows_resources target description)
  set(DRAVIX_RC_NAME ${target})
  set(DRAVIX_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/app/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${DRAVIX_ICON} ${DRAVIX_MANIFEST})
endfunction()
dravix_windows_resources(dravixcd "DravixCD")
dravix_windows_resources(dravixcd-check "DravixCD disc checker")

# The author's tool builds the main window offscreen; the menu needs only the windows platform,
# which static Qt links by default.
# JPEG is decoded by our own code throughout, files and the JPEGs inside metafile bitmaps alike:
# both programs leave Qt's JPEG reader out, and libjpeg's encoder, which it brings, with it.
# Icons, the program's own included, are read by our own reader too: Qt's goes as well.
qt_import_plugins(dravixcd EXCLUDE Qt6::QJpegPlugin Qt6::QICOPlugin)
qt_import_plugins(dravixcd-check INCLUDE Qt6::QOffscreenIntegrationPlugin
  EXCLUDE Qt6::QJpegPlugin Qt6::QICOPlugin)

# Qt's style pictures stay out of the programs (resources/QtStylePictures_win.cpp says why);
# QApplication's registration of them finds the empty one there.
foreach(res Widgets_resources_1 Widgets_resources_2 Widgets_resources_3)
  set_target_properties(Qt6::${res} PROPERTIES IMPORTED_OBJECTS_RELEASE "" IMPORTED_OBJECTS "")
endforeach()
target_sources(dravix_ui INTERFACE ${CMAKE_SOURCE_DIR}/resources/QtStylePictures_win.cpp)

