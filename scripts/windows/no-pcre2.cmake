# Included after each project() of the Qt build (qt-options.cmake says why). Qt 6.4's core asks
# for PCRE2 and marks it required even when regular expressions are switched off, and then never
# links it: an empty stand-in satisfies the question.
if(NOT TARGET WrapPCRE2::WrapPCRE2)
  add_library(WrapPCRE2::WrapPCRE2 INTERFACE IMPORTED GLOBAL)
endif()
