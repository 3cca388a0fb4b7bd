# How the portable Linux Qt is built (cmake -C this file): what it shares with Qt for Windows,
# then what is Linux's own. The program must start on any x86-64 desktop from 2022 on, where
# nothing of Qt is installed. Each choice and why.
include(${CMAKE_CURRENT_LIST_DIR}/../qt-common-options.cmake)
# Only the X11 platform (Wayland desktops run it through XWayland) and the offscreen one (the
# author's tool draws its screenshots there). The others need a console or a GPU of their own.
set(FEATURE_xcb ON CACHE BOOL "")
set(FEATURE_xcb_xlib ON CACHE BOOL "")
set(FEATURE_xkbcommon ON CACHE BOOL "")
set(FEATURE_xkbcommon_x11 ON CACHE BOOL "")
foreach(f linuxfb eglfs vnc vkkhrdisplay directfb kms gbm integrityfb)
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# No OpenGL, EGL or GLX: the menu paints in software, and a missing or broken GL driver is
# the commonest way a Linux program fails to start.
set(INPUT_opengl no CACHE STRING "")
foreach(f opengl egl xcb_glx_plugin xcb_egl_plugin)
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# FreeType and fontconfig are the system's: a private copy would read the system's fontconfig
# files with another version's rules, and every desktop has both.
set(FEATURE_system_freetype ON CACHE BOOL "")
set(FEATURE_fontconfig ON CACHE BOOL "")
# D-Bus loaded at run time, when a session bus is there, so screen readers still hear the menu
# (the AT-SPI bridge, which takes only constants from the AT-SPI headers at build time); a
# machine without libdbus starts the menu all the same.
set(FEATURE_dbus ON CACHE BOOL "")
set(FEATURE_dbus_linked OFF CACHE BOOL "")
set(FEATURE_accessibility_atspi_bridge ON CACHE BOOL "")
# Nothing else the program would have to find at run time: no GLib event loop, no GTK theme,
# no udev, libinput, tslib or mtdev (input comes through X), no session manager, no journald.
foreach(f glib gtk3 libudev libinput tslib mtdev evdev xcb_sm journald syslog slog2 libproxy
    openssl brotli)
  set(FEATURE_${f} OFF CACHE BOOL "")
endforeach()
# The unit tests run against Debian's Qt; the portable programs are tested whole, in a bare
# system, so Qt's test library is not built.
set(FEATURE_testlib OFF CACHE BOOL "")
