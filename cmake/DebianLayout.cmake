# Run by CPack on the staged files before it builds a package: a Debian
# package holds its manual pages and its changelog compressed, and its
# licence as the documentation folder's "copyright" file.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE compressed "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1"
                               "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/changelog")
  list(FILTER compressed INCLUDE REGEX "/man/man1/[^/]*$|/doc/lbm640/changelog$")
  foreach(file IN LISTS compressed)
    execute_process(COMMAND gzip -9n "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot compress ${file}")
    endif()
  endforeach()
  file(GLOB_RECURSE licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/LICENSE")
  list(FILTER licences INCLUDE REGEX "/doc/lbm640/LICENSE$")
  foreach(licence IN LISTS licences)
    get_filename_component(folder "${licence}" DIRECTORY)
    file(RENAME "${licence}" "${folder}/copyright")
  endforeach()
endif()
