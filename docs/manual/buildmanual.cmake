# Assembles and compiles the manual (cmake -P; see docs/CMakeLists.txt for the variables):
# the pages, the report libraries page made from its Markdown, the pictures of the main
# window and the dialogs, then the help file; then a picture of the help window showing
# that help file, and the help file once more with it.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/images ${HELPDIR})
file(GLOB _pages ${SOURCE}/manual/*.html ${SOURCE}/manual/*.css ${SOURCE}/manual/*.qhp
     ${SOURCE}/manual/*.qhcp)
file(COPY ${_pages} DESTINATION ${STAGE})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "manual: failed (${_rc}): ${ARGN}")
  endif()
endfunction()

run(${PYTHON} ${SOURCE}/manual/md2html.py ${SOURCE}/report-libraries.md
    ${STAGE}/report-libraries.html)
run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${SCREENSHOTS} ${STAGE}/images ${DEMO})
run(${QHELPGENERATOR} -s ${STAGE}/orvanta.qhcp -o ${STAGE}/orvanta.qhc)
file(COPY ${STAGE}/orvanta.qch DESTINATION ${STAGE}/first)
file(REMOVE ${STAGE}/orvanta.qch ${STAGE}/orvanta.qhc)
run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${SCREENSHOTS} --help-window
    ${STAGE}/images ${STAGE}/first/orvanta.qch)
run(${QHELPGENERATOR} -s ${STAGE}/orvanta.qhcp -o ${STAGE}/orvanta.qhc)
file(REMOVE_RECURSE ${STAGE}/first)
file(COPY ${STAGE}/orvanta.qch ${STAGE}/orvanta.qhc DESTINATION ${HELPDIR})
