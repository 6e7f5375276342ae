# Installs the R package into a library folder, built against this tree's static library:
#   cmake -DDOVEL_R_SOURCE=… -DDOVEL_R_STAGE=… -DDOVEL_R_LIBRARY=… -DDOVEL_SOURCE_DIR=…
#         -DDOVEL_GENERATED_INCLUDE=… -DDOVEL_LIBRARY_FILE=… -DDOVEL_R=R -P install_package.cmake
# The package's files are copied to a folder of the build tree first, where src/Makevars is made
# and the objects are compiled, so that the source tree stays as it was.
foreach(variable DOVEL_R_SOURCE DOVEL_R_STAGE DOVEL_R_LIBRARY DOVEL_SOURCE_DIR
                 DOVEL_GENERATED_INCLUDE DOVEL_LIBRARY_FILE DOVEL_R)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "install_package.cmake needs ${variable}")
  endif()
endforeach()
if(NOT EXISTS "${DOVEL_LIBRARY_FILE}")
  message(FATAL_ERROR "the library ${DOVEL_LIBRARY_FILE} is not built yet: build the tree first")
endif()

file(REMOVE_RECURSE "${DOVEL_R_STAGE}")
file(MAKE_DIRECTORY "${DOVEL_R_STAGE}")
file(COPY "${DOVEL_R_SOURCE}/DESCRIPTION" "${DOVEL_R_SOURCE}/NAMESPACE" "${DOVEL_R_SOURCE}/R"
          "${DOVEL_R_SOURCE}/man" "${DOVEL_R_SOURCE}/tests" DESTINATION "${DOVEL_R_STAGE}")
file(COPY "${DOVEL_R_SOURCE}/src/" DESTINATION "${DOVEL_R_STAGE}/src" PATTERN "Makevars.in" EXCLUDE)
file(COPY "${DOVEL_SOURCE_DIR}/LICENSE" DESTINATION "${DOVEL_R_STAGE}")
# The example data that the help pages' examples read, as the source package carries it.
file(STRINGS "${DOVEL_SOURCE_DIR}/bindings/example_data.txt" example_files REGEX "^[^#]")
foreach(example IN LISTS example_files)
  file(COPY "${DOVEL_SOURCE_DIR}/${example}" DESTINATION "${DOVEL_R_STAGE}/inst/extdata")
endforeach()
configure_file("${DOVEL_R_SOURCE}/src/Makevars.in" "${DOVEL_R_STAGE}/src/Makevars" @ONLY)

file(MAKE_DIRECTORY "${DOVEL_R_LIBRARY}")
execute_process(
  COMMAND "${DOVEL_R}" CMD INSTALL "--library=${DOVEL_R_LIBRARY}" "${DOVEL_R_STAGE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "R CMD INSTALL of the dovel package failed:\n${output}")
endif()
message(STATUS "Installed the R package dovel into ${DOVEL_R_LIBRARY}")
