# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the staged package: removes from every program the sections Debian strips
# besides the symbols (.comment, the compiler's name; .note), as dh_strip does.
if(NOT CPACK_SHELFWARDEN_STRIP)
  message(FATAL_ERROR "StripSections: no strip program was found when configuring")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${staged})
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_SHELFWARDEN_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "StripSections: ${CPACK_SHELFWARDEN_STRIP} failed on ${file}")
    endif()
  endif()
endforeach()
