# Run by CPack on the staged files before it builds a package: a Debian
# package holds its manual pages compressed, and its licence as the
# documentation folder's "copyright" file.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
  list(FILTER pages INCLUDE REGEX "/man/man1/[^/]*$")
  foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -9n "${page}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot compress ${page}")
    endif()
  endforeach()
  file(GLOB_RECURSE licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/LICENSE")
  list(FILTER licences INCLUDE REGEX "/doc/lbm640/LICENSE$")
  foreach(licence IN LISTS licences)
    get_filename_component(folder "${licence}" DIRECTORY)
    file(RENAME "${licence}" "${folder}/copyright")
  endforeach()
endif()
