# Install rules: the program, its icons in the hicolor theme and a desktop entry that makes it the
# handler of the deep-link scheme. Needs cmake/vexlora-identity.cmake.
include(GNUInstallDirs)

# The installed program's name, whichever build of it is installed.
set(VEXLORA_INSTALLED_PROGRAM vexlora)

# The square size of a PNG icon, from its header; anything else is a configure error.
function(_vexlora_png_size file out)
  file(READ "${file}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${file} is not a PNG file")
  endif()
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT width EQUAL height)
    message(FATAL_ERROR "${file} is ${width}x${height}; theme icons are square")
  endif()
  set(${out} ${width} PARENT_SCOPE)
endfunction()

# vexlora_install_program(<target> COMPONENT <name> [EXCLUDE_FROM_ALL])
# Installs <target> as bin/vexlora with the icons and the desktop entry, all in one component. A
# test build of the program installs through the same rules, in a component of its own that only an
# explicit `cmake --install --component` installs.
function(vexlora_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL" "COMPONENT" "")
  if(NOT arg_COMPONENT OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: vexlora_install_program(<target> COMPONENT <name> [EXCLUDE_FROM_ALL])")
  endif()
  set(where COMPONENT ${arg_COMPONENT})
  if(arg_EXCLUDE_FROM_ALL)
    list(APPEND where EXCLUDE_FROM_ALL)
  endif()

  if(target STREQUAL VEXLORA_INSTALLED_PROGRAM)
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" ${where})
  else()
    install(PROGRAMS "$<TARGET_FILE:${target}>" DESTINATION "${CMAKE_INSTALL_BINDIR}"
            RENAME ${VEXLORA_INSTALLED_PROGRAM} ${where})
  endif()

  # The module its web processes load, where the program looks for it in an installed prefix. The
  # real program's copy is installed with the module's own target.
  if(arg_EXCLUDE_FROM_ALL AND TARGET vex_web_process_module)
    install(FILES "$<TARGET_FILE:vex_web_process_module>" DESTINATION lib/vexlora/web-process ${where})
  endif()

  set(sizes "")
  foreach(icon IN LISTS VEXLORA_ICON_FILES)
    _vexlora_png_size("${icon}" size)
    if(size IN_LIST sizes)
      message(FATAL_ERROR "two icons of ${size}x${size} in the icon list")
    endif()
    list(APPEND sizes ${size})
    install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${VEXLORA_IDENTIFIER}.png" ${where})
  endforeach()

  set(values "")
  foreach(name IN ITEMS VEXLORA_PRODUCT_NAME VEXLORA_DESCRIPTION VEXLORA_IDENTIFIER VEXLORA_SCHEME)
    string(APPEND values "set(${name} [==[${${name}}]==])\n")
  endforeach()
  install(CODE "${values}
set(VEXLORA_ENTRY_TEMPLATE [==[${PROJECT_SOURCE_DIR}/packaging/desktop-entry.in]==])
set(VEXLORA_ENTRY_STAGING [==[${PROJECT_BINARY_DIR}/desktop-entry/${arg_COMPONENT}]==])
set(VEXLORA_ENTRY_NAME [==[${VEXLORA_IDENTIFIER}.desktop]==])
set(VEXLORA_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
set(VEXLORA_DATADIR [==[${CMAKE_INSTALL_DATADIR}]==])
set(VEXLORA_PROGRAM_NAME [==[${VEXLORA_INSTALLED_PROGRAM}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/install-desktop-entry.cmake]==])"
          ${where})
endfunction()
