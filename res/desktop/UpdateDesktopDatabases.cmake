# Run at the end of an installation: tells the desktop about the new menu
# entry, file types and icons. Each tool is used when present; without it the
# desktop picks the files up at its next scan, so nothing fails. A staged
# installation (DESTDIR) leaves this to the package manager.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(share "${CMAKE_INSTALL_PREFIX}/share")

function(trek_update_desktop tool)
  find_program(TREK_TOOL_${tool} ${tool})
  if(NOT TREK_TOOL_${tool})
    return()
  endif()
  execute_process(COMMAND ${TREK_TOOL_${tool}} ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(STATUS "Updated with ${tool}")
  else()
    message(STATUS "${tool} failed (${rc}): the desktop reads the new files at its next scan")
  endif()
endfunction()

trek_update_desktop(update-mime-database "${share}/mime")
trek_update_desktop(update-desktop-database -q "${share}/applications")
# An icon cache is refreshed only where one is kept: a new cache in a user's
# folder would go stale when other programs add icons there.
if(EXISTS "${share}/icons/hicolor/icon-theme.cache")
  trek_update_desktop(gtk-update-icon-cache -q -t -f "${share}/icons/hicolor")
endif()
