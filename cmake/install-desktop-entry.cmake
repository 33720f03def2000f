# Runs at install time, when the installation prefix is known: writes the desktop entry, whose Exec
# names the installed program by its absolute path (so it starts whatever the PATH holds), and
# installs it like any other file (DESTDIR and the install manifest included).
# Set by the install rule (vexlora_install_program): VEXLORA_ENTRY_TEMPLATE, VEXLORA_ENTRY_STAGING,
# VEXLORA_ENTRY_NAME, VEXLORA_BINDIR, VEXLORA_DATADIR, VEXLORA_PROGRAM_NAME and the identity values
# that the template names.

if(IS_ABSOLUTE "${VEXLORA_BINDIR}")
  set(_vex_program "${VEXLORA_BINDIR}/${VEXLORA_PROGRAM_NAME}")
else()
  get_filename_component(_vex_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE BASE_DIR "$ENV{PWD}")
  set(_vex_program "${_vex_prefix}/${VEXLORA_BINDIR}/${VEXLORA_PROGRAM_NAME}")
endif()
if(_vex_program MATCHES "[\r\n]")
  message(FATAL_ERROR "the installation path `${_vex_program}` holds a line break; a desktop entry "
                      "cannot name it")
endif()

# The Exec key's quoting: a path with any character beyond these is written in double quotes, with
# `"`, `` ` ``, `$` and `\` escaped by a backslash; then the string escape doubles every backslash,
# and a literal `%` is written `%%` (it would otherwise start a field code).
set(_vex_exec "${_vex_program}")
if(NOT _vex_exec MATCHES "^[A-Za-z0-9/._+-]+$")
  string(REPLACE "\\" "\\\\" _vex_exec "${_vex_exec}")
  string(REPLACE "\"" "\\\"" _vex_exec "${_vex_exec}")
  string(REPLACE "`" "\\`" _vex_exec "${_vex_exec}")
  string(REPLACE "$" "\\$" _vex_exec "${_vex_exec}")
  set(_vex_exec "\"${_vex_exec}\"")
  string(REPLACE "\\" "\\\\" _vex_exec "${_vex_exec}")
endif()
string(REPLACE "%" "%%" VEXLORA_EXEC "${_vex_exec}")

configure_file("${VEXLORA_ENTRY_TEMPLATE}" "${VEXLORA_ENTRY_STAGING}/${VEXLORA_ENTRY_NAME}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VEXLORA_DATADIR}/applications" TYPE FILE
     FILES "${VEXLORA_ENTRY_STAGING}/${VEXLORA_ENTRY_NAME}")
