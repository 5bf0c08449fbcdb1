# Run while installing: writes the desktop entry from TREK_DESKTOP_IN to
# TREK_DESKTOP_OUT with the installed program's path on its Exec= line.
set(TREK_TRYEXEC "${CMAKE_INSTALL_PREFIX}/bin/trekvane")
set(TREK_EXEC "${TREK_TRYEXEC}")
# A literal % is doubled: a single one starts a field code (%f).
string(REPLACE "%" "%%" TREK_EXEC "${TREK_EXEC}")
# A path with characters the Exec= line reserves is quoted, and \ " ` $ escaped inside.
if(TREK_EXEC MATCHES "[^A-Za-z0-9_./+=:@,-]")
  string(REPLACE "\\" "\\\\" TREK_EXEC "${TREK_EXEC}")
  string(REPLACE "\"" "\\\"" TREK_EXEC "${TREK_EXEC}")
  string(REPLACE "`" "\\`" TREK_EXEC "${TREK_EXEC}")
  string(REPLACE "$" "\\$" TREK_EXEC "${TREK_EXEC}")
  set(TREK_EXEC "\"${TREK_EXEC}\"")
endif()
# The desktop-entry files escape \ once more in string values.
string(REPLACE "\\" "\\\\" TREK_EXEC "${TREK_EXEC}")
configure_file("${TREK_DESKTOP_IN}" "${TREK_DESKTOP_OUT}" @ONLY)
