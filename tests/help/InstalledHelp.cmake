# Installs the build into a fresh prefix, moves the installed tree elsewhere, and runs
# the end-to-end help test on the program there: the help file must be found in the
# tree's data folder relative to the program, wherever the tree now lies.
#   cmake -DBUILD_DIR=… -DWORK_DIR=… -DDATA_DIR=share/orvenna -DTEST_PROGRAM=… -P InstalledHelp.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
file(RENAME ${WORK_DIR}/installed ${WORK_DIR}/moved)
if(EXISTS ${WORK_DIR}/moved/bin/Base.db OR NOT EXISTS ${WORK_DIR}/moved/${DATA_DIR}/Base.db)
  message(FATAL_ERROR "Base.db is not installed in ${DATA_DIR} alone")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ORVENNA_PROGRAM=${WORK_DIR}/moved/bin/orvenna
  ${TEST_PROGRAM} RESULT_VARIABLE passed)
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT passed EQUAL 0)
  message(FATAL_ERROR "the help test failed on the moved installed tree")
endif()
