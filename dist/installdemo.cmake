# Writes the installed demo set (run by cmake --install). In: ORV_DEMO_TEMPLATE, the
# demo.ovs.in of the sources; ORV_DEMO_DIR, the demo's folder relative to the prefix.
# CMAKE_INSTALL_PREFIX is the final prefix here, DESTDIR (if any) the staging root.
set(_dir "${CMAKE_INSTALL_PREFIX}/${ORV_DEMO_DIR}")
file(READ "${ORV_DEMO_TEMPLATE}" _set)
# Outputs by plain name: the installed folder is not writable, the runner's current one is.
string(REPLACE "Output goes to @DEMO_OUTPUT_DIR@." "Output goes to the current folder." _set
               "${_set}")
string(REPLACE "@DEMO_OUTPUT_DIR@/" "" _set "${_set}")
set(DEMO_LIBRARY "${_dir}/demo.toml")
string(CONFIGURE "${_set}" _set @ONLY)
if(_set MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "installdemo: ${ORV_DEMO_TEMPLATE} holds a variable left unset: ${CMAKE_MATCH_0}")
endif()
# Set files end their lines with CR LF, all but the last ("SetEnd"), which has none.
string(REGEX REPLACE "\n+$" "" _set "${_set}")
string(REPLACE "\n" "\r\n" _set "${_set}")
set(_target "$ENV{DESTDIR}${_dir}/demo.ovs")
message(STATUS "Installing: ${_target}")
file(WRITE "${_target}" "${_set}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_target}")
