# The version the programs print (--version) and the Windows resources carry: the project's
# version, and the commit it was built from. The commit is read when CMake configures, which
# every build script does first; a commit made since then configures again (the files below
# are watched). A tree without git (unpacked from the source archive) takes the commit that
# git archive wrote into cmake/commit.txt, or else says "unknown".
set(DRAVIX_COMMIT unknown)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} RESULT_VARIABLE status
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    set(DRAVIX_COMMIT ${commit})
    # Changes to tracked files not yet committed: what was built is not that commit.
    execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE changes ERROR_QUIET)
    if(NOT changes STREQUAL "")
      string(APPEND DRAVIX_COMMIT "-dirty")
    endif()
    # HEAD, and the branch it names, move with each commit.
    execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE branch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    foreach(ref HEAD ${branch})
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path ${ref}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE path
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(EXISTS "${path}")
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
      endif()
    endforeach()
  endif()
endif()
if(DRAVIX_COMMIT STREQUAL "unknown" AND EXISTS ${CMAKE_SOURCE_DIR}/cmake/commit.txt)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/commit.txt archived LIMIT_COUNT 1)
  if(archived MATCHES "^[0-9a-f]+$")
    string(SUBSTRING ${archived} 0 12 DRAVIX_COMMIT)
  endif()
endif()
message(STATUS "DravixCD ${PROJECT_VERSION}, commit ${DRAVIX_COMMIT}")

# "version/Version.h" for the programs that link dravix_version.
configure_file(${CMAKE_SOURCE_DIR}/cmake/Version.h.in
  ${CMAKE_BINARY_DIR}/include/dravix_version/version/Version.h @ONLY)
add_library(dravix_version INTERFACE)
target_include_directories(dravix_version INTERFACE ${CMAKE_BINARY_DIR}/include/dravix_version)
