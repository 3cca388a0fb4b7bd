# The folders' libraries see each other only through what this exposes.
#
# dravix_expose(<target> <file>...): the headers among the files become reachable for <target>
# and for whoever links it, under their names in the source tree ("common/Error.h"). They are
# linked into a folder of the build tree that holds them and nothing else; the source tree itself
# is on no library's include path. So a library finds the headers of the libraries it links and
# no others, and an include the wrong way does not compile.
function(dravix_expose target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Made afresh at every configure: a header that moved or went away is gone from here too.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(file IN LISTS ARGN)
    if(NOT file MATCHES "\\.h$")
      continue()
    endif()
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${file})
    get_filename_component(folder ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${file} ${root}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
