# Writes a C++ source that holds the page scripts as static texts, so the program carries them and
# reads no file at run time. Run as a script:
#
#   cmake -DOUTPUT=<file.cpp> "-DSCRIPTS=<name>=<path>;<name>=<path>;..." -P embed_page_scripts.cmake
#
# Each script becomes `const std::string_view vex::context::embedded::<name>`: its bytes exactly,
# written as hexadecimal escapes (any byte, NUL included, survives), constant-initialised.
cmake_minimum_required(VERSION 3.25)

set(_text "// Generated from context/scripts by context/embed_page_scripts.cmake. Do not edit.\n")
string(APPEND _text "#include <string_view>\n\nnamespace vex::context::embedded {\n")
foreach(_entry IN LISTS SCRIPTS)
  string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$" _match "${_entry}")
  if(NOT _match)
    message(FATAL_ERROR "embed_page_scripts: malformed entry `${_entry}`")
  endif()
  set(_name "${CMAKE_MATCH_1}")
  set(_path "${CMAKE_MATCH_2}")
  file(READ "${_path}" _hex HEX)
  string(LENGTH "${_hex}" _hex_length)
  math(EXPR _size "${_hex_length} / 2")
  string(APPEND _text "\n// ${_path}\nextern const std::string_view ${_name};\n")
  string(APPEND _text "constexpr std::string_view ${_name}{\n")
  if(_size EQUAL 0)
    string(APPEND _text "    \"\"")
  endif()
  # 32 bytes (64 hex digits) per line.
  set(_offset 0)
  while(_offset LESS _hex_length)
    string(SUBSTRING "${_hex}" ${_offset} 64 _line)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" _line "${_line}")
    string(APPEND _text "    \"${_line}\"\n")
    math(EXPR _offset "${_offset} + 64")
  endwhile()
  string(APPEND _text "    , ${_size}};\n")
endforeach()
string(APPEND _text "\n}  // namespace vex::context::embedded\n")

# Rewrite only on change, so an unchanged script does not rebuild the context.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_text}")
