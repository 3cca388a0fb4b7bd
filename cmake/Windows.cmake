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

# Each program imports only the functions its live code calls, and loads late the system DLLs it
# seldom needs, instead of before its first line: MinGW's import libraries kept every DLL that
# any linked object names (scripts/windows/short-imports says why), and Windows loads them, with
# what they import in turn, at every start. Made once per build folder, from MinGW's own. Which
# DLLs, and which are loaded late, the list of system DLLs says (the import test reads it too).
set(DRAVIX_SYSTEM_DLLS ${CMAKE_SOURCE_DIR}/scripts/windows/system-dlls)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DRAVIX_SYSTEM_DLLS})
set(short_dlls)
set(late_dlls)
file(STRINGS ${DRAVIX_SYSTEM_DLLS} system_dll_lines REGEX "^[a-z]")
foreach(line ${system_dll_lines})
  string(REGEX MATCHALL "[^ \t]+" fields "${line}")
  list(POP_FRONT fields dll)
  if("short" IN_LIST fields)
    list(APPEND short_dlls ${dll})
  endif()
  if("late" IN_LIST fields)
    list(APPEND late_dlls ${dll})
  endif()
endforeach()
if(DRAVIX_WINDOWS_LINKER STREQUAL "lld")
  set(DRAVIX_SHORT_IMPORTS ${CMAKE_BINARY_DIR}/short-imports)
  set(short_imports_script ${CMAKE_SOURCE_DIR}/scripts/windows/short-imports)
  # Made again when the script, the list of DLLs or this file changes.
  if(NOT EXISTS ${DRAVIX_SHORT_IMPORTS}/.made
      OR ${short_imports_script} IS_NEWER_THAN ${DRAVIX_SHORT_IMPORTS}/.made
      OR ${DRAVIX_SYSTEM_DLLS} IS_NEWER_THAN ${DRAVIX_SHORT_IMPORTS}/.made
      OR ${CMAKE_CURRENT_LIST_FILE} IS_NEWER_THAN ${DRAVIX_SHORT_IMPORTS}/.made)
    set(mingw_libs)
    foreach(lib ${short_dlls})
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${lib}.a
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      list(APPEND mingw_libs ${path})
    endforeach()
    execute_process(COMMAND ${Python3_EXECUTABLE} ${short_imports_script}
      --dlltool ${DRAVIX_DLLTOOL} ${DRAVIX_SHORT_IMPORTS} ${mingw_libs}
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "scripts/windows/short-imports failed: ${error}")
    endif()
    file(TOUCH ${DRAVIX_SHORT_IMPORTS}/.made)
  endif()
  foreach(program dravixcd dravixcd-check bench_bare_qt)
    if(TARGET ${program})
      target_link_options(${program} PRIVATE -L${DRAVIX_SHORT_IMPORTS})
      foreach(dll ${late_dlls})
        target_link_options(${program} PRIVATE -Wl,--delayload=${dll}.dll)
      endforeach()
    endif()
  endforeach()
endif()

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
# the menu leaves Qt's JPEG plugin out, and libjpeg's encoder, which it brings, with it. The
# author's tool keeps it to write --screenshot FILE.jpg (its size is no one's start-up).
# Icons, the program's own included, are read by our own reader too: Qt's goes as well.
qt_import_plugins(dravixcd EXCLUDE Qt6::QJpegPlugin Qt6::QICOPlugin)
qt_import_plugins(dravixcd-check INCLUDE Qt6::QOffscreenIntegrationPlugin Qt6::QJpegPlugin
  EXCLUDE Qt6::QICOPlugin)

# Qt's style pictures stay out of the programs (resources/QtStylePictures.cpp says why);
# QApplication's registration of them finds the empty one there.
foreach(res Widgets_resources_1 Widgets_resources_2 Widgets_resources_3)
  set_target_properties(Qt6::${res} PROPERTIES IMPORTED_OBJECTS_RELEASE "" IMPORTED_OBJECTS "")
endforeach()
target_sources(dravix_ui INTERFACE ${CMAKE_SOURCE_DIR}/resources/QtStylePictures.cpp)
