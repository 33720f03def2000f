# The application's identity for installing and packaging, read from the compiled-in configuration
# (context/) so that each value is written once:
#   VEXLORA_PRODUCT_NAME   the product name ("VEXLORA")
#   VEXLORA_VERSION        the version
#   VEXLORA_IDENTIFIER     the application identifier; names the desktop entry and the icon
#   VEXLORA_SCHEME         the deep-link URL scheme
#   VEXLORA_PACKAGE_NAME   the package name
#   VEXLORA_AUTHORS        the authors
#   VEXLORA_DESCRIPTION    the one-line description
#   VEXLORA_ICON_FILES     the PNG icons, absolute paths

# Reads the one string literal assigned to `name` in `file`; anything else is a configure error.
function(_vexlora_read_literal file name out)
  file(STRINGS "${file}" lines REGEX "${name} = \"[^\"]*\"")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${file}: expected one `${name} = \"...\"`, found ${count}")
  endif()
  string(REGEX REPLACE ".*${name} = \"([^\"]*)\".*" "\\1" value "${lines}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(_vex_configuration "${PROJECT_SOURCE_DIR}/context/shell_configuration.hpp")
set(_vex_metadata "${PROJECT_SOURCE_DIR}/context/package_metadata.cpp")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${_vex_configuration}" "${_vex_metadata}")

_vexlora_read_literal("${_vex_configuration}" "product_name" VEXLORA_PRODUCT_NAME)
_vexlora_read_literal("${_vex_configuration}" "version_text" VEXLORA_VERSION)
_vexlora_read_literal("${_vex_configuration}" "application_identifier" VEXLORA_IDENTIFIER)
_vexlora_read_literal("${_vex_configuration}" "deep_link_scheme" VEXLORA_SCHEME)
_vexlora_read_literal("${_vex_metadata}" "\\.package_name" VEXLORA_PACKAGE_NAME)
_vexlora_read_literal("${_vex_metadata}" "\\.authors" VEXLORA_AUTHORS)
_vexlora_read_literal("${_vex_metadata}" "\\.description" VEXLORA_DESCRIPTION)

if(NOT VEXLORA_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "the project version ${PROJECT_VERSION} differs from the configuration's "
                      "${VEXLORA_VERSION} (context/shell_configuration.hpp)")
endif()

# The icon list of the configuration; the PNG ones go into the icon theme.
file(STRINGS "${_vex_configuration}" _vex_icon_lines REGEX "\"icons/[^\"]*\"")
string(REGEX MATCHALL "\"icons/[^\"]*\\.png\"" _vex_icons "${_vex_icon_lines}")
set(VEXLORA_ICON_FILES "")
foreach(_vex_icon IN LISTS _vex_icons)
  string(REPLACE "\"" "" _vex_icon "${_vex_icon}")
  list(APPEND VEXLORA_ICON_FILES "${PROJECT_SOURCE_DIR}/${_vex_icon}")
endforeach()
if(NOT VEXLORA_ICON_FILES)
  message(FATAL_ERROR "${_vex_configuration}: no PNG icons in the icon list")
endif()
