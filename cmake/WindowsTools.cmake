# The LLVM tools the Windows build runs, found by name: Debian's lld and llvm packages install
# them as ld.lld and llvm-dlltool, a versioned package alone (lld-16) only as ld.lld-16, of which
# the newest is taken.
function(dravix_find_tool var name package)
  find_program(${var} NAMES ${name})
  if(NOT ${var})
    string(REPLACE ":" ";" dirs "$ENV{PATH}")
    set(found)
    foreach(dir ${dirs})
      file(GLOB versioned "${dir}/${name}-[0-9]*")
      list(APPEND found ${versioned})
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${name} is not installed (nor a versioned ${name}-N): it is in "
        "Debian's ${package} package, which scripts/setup-windows installs")
    endif()
    list(SORT found COMPARE NATURAL ORDER DESCENDING)
    list(GET found 0 tool)
    set(${var} ${tool} CACHE FILEPATH "${name}, found by name" FORCE)
  endif()
  message(STATUS "${name}: ${${var}}")
endfunction()

if(DRAVIX_WINDOWS_LINKER STREQUAL "lld")
  dravix_find_tool(DRAVIX_LLD ld.lld lld)
  dravix_find_tool(DRAVIX_DLLTOOL llvm-dlltool llvm)  # scripts/windows/short-imports
  # Debian's MinGW compiler ignores -fuse-ld (it was configured with GNU ld's path), so a specs
  # file names the linker instead; lld takes the same arguments.
  set(lld_specs ${CMAKE_BINARY_DIR}/lld.specs)
  file(CONFIGURE OUTPUT ${lld_specs} CONTENT "*linker:\n${DRAVIX_LLD}\n\n")
  add_link_options(-specs=${lld_specs})
endif()
