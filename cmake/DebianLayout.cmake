# Run by CPack on the staged files before it builds a package. A Debian
# package holds its manual pages and its changelog compressed, its licence
# as the documentation folder's "copyright" file in Debian's machine-readable
# format (made here from LICENSE), and a program without the sections
# Debian's tools call unneeded (.comment, .note).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  file(GLOB_RECURSE compressed "${staged}/*.1" "${staged}/*/changelog")
  list(FILTER compressed INCLUDE REGEX "/man/man1/[^/]*$|/doc/lbm640/changelog$")
  foreach(file IN LISTS compressed)
    execute_process(COMMAND gzip -9n "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot compress ${file}")
    endif()
  endforeach()

  file(GLOB_RECURSE licences "${staged}/LICENSE")
  list(FILTER licences INCLUDE REGEX "/doc/lbm640/LICENSE$")
  foreach(licence IN LISTS licences)
    file(READ "${licence}" text)
    string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${text}")
    set(holder "${CMAKE_MATCH_1}")
    string(FIND "${text}" "Permission is hereby granted" start)
    string(SUBSTRING "${text}" ${start} -1 grant)
    string(STRIP "${grant}" grant)
    # Continuation lines start with a blank; an empty one is a lone dot.
    string(REPLACE "\n\n" "\n.\n" grant "${grant}")
    string(REPLACE "\n" "\n " grant "${grant}")
    get_filename_component(folder "${licence}" DIRECTORY)
    file(WRITE "${folder}/copyright"
         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
         "Upstream-Name: lbm640\n"
         "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n\n"
         "Files: *\n"
         "Copyright: ${holder}\n"
         "License: Expat\n"
         " ${grant}\n")
    file(REMOVE "${licence}")
  endforeach()

  file(GLOB programs "${staged}/*/bin/*" "${staged}/bin/*")
  foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_LBM640_OBJCOPY}" --remove-section=.comment --remove-section=.note "${program}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot remove the unneeded sections of ${program}")
    endif()
  endforeach()
endif()
