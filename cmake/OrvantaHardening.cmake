# Debian's hardening build flags for optimised builds: the programs parse set files, TOML
# and DBF that come from users. dpkg-buildflags gives the distribution's own set (stack
# protector, _FORTIFY_SOURCE, format security, relro, bind now; PIE is the compiler's
# default there). Its optimisation, debug and path-mapping flags are left to the build type.
# Without dpkg-buildflags (not a Debian system) the same flags are spelled out here.
set(_orv_optimised Release RelWithDebInfo MinSizeRel)
if(NOT ORVANTA_HARDENING OR NOT CMAKE_BUILD_TYPE IN_LIST _orv_optimised)
  return()
endif()

find_program(ORVANTA_DPKG_BUILDFLAGS dpkg-buildflags)
set(_orv_compile)
set(_orv_link)
if(ORVANTA_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${ORVANTA_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    list(FILTER _flags EXCLUDE REGEX "^-O|^-g$|prefix-map=")
    if(kind STREQUAL LDFLAGS)
      list(APPEND _orv_link ${_flags})
    else()
      list(APPEND _orv_compile ${_flags})
    endif()
  endforeach()
else()
  set(_orv_compile -fstack-protector-strong -Wformat -Werror=format-security
                   -D_FORTIFY_SOURCE=2)
  set(_orv_link -Wl,-z,relro -Wl,-z,now)
endif()
list(REMOVE_DUPLICATES _orv_compile)
add_compile_options(${_orv_compile})
# As linker flags, not add_link_options(): targets that set their own LINK_OPTIONS (the
# runtime's version scripts) would drop those.
list(JOIN _orv_link " " _orv_link_text)
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${_orv_link_text}")
endforeach()
# Programs are position-independent executables, as Debian builds them.
include(CheckPIESupported)
check_pie_supported()
message(STATUS "Hardening: ${_orv_compile} ${_orv_link}")
