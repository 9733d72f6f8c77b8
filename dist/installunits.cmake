# Writes the systemd user units (run by cmake --install), once the final prefix is known:
# ExecStart names the runner by its absolute path, as systemd wants it. In: ORV_UNIT_SOURCES,
# the unit files of the sources (a ".in" is configured, @ORVANTA_RUNNER@ replaced);
# ORV_UNIT_DIR, the units' folder relative to the prefix; ORV_BINDIR, the programs' folder.
# CMAKE_INSTALL_PREFIX is the final prefix here, DESTDIR (if any) the staging root.
set(ORVANTA_RUNNER "${CMAKE_INSTALL_PREFIX}/${ORV_BINDIR}/orvanta-run")
foreach(_source IN LISTS ORV_UNIT_SOURCES)
  get_filename_component(_name "${_source}" NAME)
  string(REGEX REPLACE "\\.in$" "" _name "${_name}")
  file(READ "${_source}" _unit)
  string(CONFIGURE "${_unit}" _unit @ONLY)
  # The path template names the runner by its bare name in the sources.
  string(REGEX REPLACE "# No path: systemd finds the runner[^\n]*\n" "" _unit "${_unit}")
  string(REGEX REPLACE "\nExecStart=orvanta-run " "\nExecStart=${ORVANTA_RUNNER} " _unit "${_unit}")
  set(_target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ORV_UNIT_DIR}/${_name}")
  message(STATUS "Installing: ${_target}")
  file(WRITE "${_target}" "${_unit}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_target}")
endforeach()
