# A CPack post-build script: takes CPack's ldconfig maintainer scripts out of the built
# .deb. CPack writes them for any shared library below /usr/lib, but ours live in the
# private folder lib/orvanta/ and are loaded by path, which ldconfig's cache never serves.
# CPACK_PACKAGE_FILES: the packages CPack wrote.
find_program(_dpkg_deb dpkg-deb REQUIRED)
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _deb MATCHES "\\.deb$")
    continue()
  endif()
  set(_tree "${_deb}.tree")
  file(REMOVE_RECURSE "${_tree}")
  execute_process(COMMAND ${_dpkg_deb} --raw-extract "${_deb}" "${_tree}"
                  COMMAND_ERROR_IS_FATAL ANY)
  set(_changed FALSE)
  foreach(_script postinst postrm)
    set(_path "${_tree}/DEBIAN/${_script}")
    if(EXISTS "${_path}")
      file(READ "${_path}" _text)
      # Only a script that does nothing but ldconfig goes; anything else is kept.
      string(REGEX REPLACE "#![^\n]*\n|set -e\n|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then\n|ldconfig\n|fi\n|[ \t\n]" "" _rest "${_text}")
      if(_rest STREQUAL "")
        file(REMOVE "${_path}")
        set(_changed TRUE)
      else()
        message(WARNING "dropldconfig: ${_script} does more than ldconfig; kept:\n${_text}")
      endif()
    endif()
  endforeach()
  if(_changed)
    execute_process(COMMAND ${_dpkg_deb} --root-owner-group -Zxz --build "${_tree}" "${_deb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${_tree}")
endforeach()
