# The portable Linux programs, built against the static Qt of scripts/setup-portable. What the
# disc carries is one file per program that starts on any x86-64 desktop: Qt, libxkbcommon, the
# xcb extension libraries, libjpeg-turbo, libstdc++ and libgcc are linked in; glibc, libX11,
# libX11-xcb, libxcb, fontconfig and FreeType come from the system, which every desktop has and
# whose configuration a private copy would read wrongly (tests/portable checks the list).
#
# dravix_portable_program is called where each program is made (app/, tools/check/).

# The static xcb-image calls into xcb-util, which its shared form brings itself.
find_library(DRAVIX_XCB_UTIL NAMES libxcb-util.a REQUIRED)
if(NOT TARGET XCB::IMAGE)
  message(FATAL_ERROR "the portable Qt's xcb platform did not bring XCB::IMAGE")
endif()
set_property(TARGET XCB::IMAGE APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${DRAVIX_XCB_UTIL})
# Our code is built for size like Qt: the program comes off a CD at every start.
add_compile_options($<$<CONFIG:Release>:-Os>)

# Qt's style pictures stay out of the programs (resources/QtStylePictures.cpp says why).
foreach(res Widgets_resources_1 Widgets_resources_2 Widgets_resources_3)
  set_target_properties(Qt6::${res} PROPERTIES IMPORTED_OBJECTS_RELEASE "" IMPORTED_OBJECTS "")
endforeach()

# Stripped, for the disc; the debugging sections kept beside it as DEBUG_FILE (in the same
# folder), where gdb finds them by the link the program carries.
function(dravix_strip_keeping_debug target debug_file)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> ${debug_file}
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_file} $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()

# dravix_portable_program(TARGET [DEBUG_FILE]): DEBUG_FILE is TARGET.debug unless named.
function(dravix_portable_program program)
  set(debug_file ${program}.debug)
  if(ARGC GREATER 1)
    set(debug_file ${ARGV1})
  endif()
  # Not position-independent: a program whose code may sit anywhere carries a relocation for
  # every pointer in its tables (0.7 MB here), which nothing on a disc menu needs.
  target_link_options(${program} PRIVATE -static-libgcc -static-libstdc++ -no-pie
    -Wl,--gc-sections -Wl,--as-needed -Wl,-Map=${CMAKE_BINARY_DIR}/${program}.map)
  target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/resources/QtStylePictures.cpp)
  dravix_strip_keeping_debug(${program} ${debug_file})
  # The menu draws on X11 alone (the xcb platform, which static Qt links by default); the
  # author's tool also builds the main window offscreen. JPEG and icons are read by our own
  # code, so Qt's readers stay out, as on Windows; the tool keeps Qt's JPEG plugin for writing
  # --screenshot FILE.jpg.
  if(program STREQUAL "dravixcd-check")
    qt_import_plugins(${program} INCLUDE Qt6::QOffscreenIntegrationPlugin Qt6::QJpegPlugin
      EXCLUDE Qt6::QICOPlugin)
  else()
    qt_import_plugins(${program} EXCLUDE Qt6::QJpegPlugin Qt6::QICOPlugin)
  endif()
endfunction()
