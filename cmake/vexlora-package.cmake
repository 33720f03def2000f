# The Debian package, built by CPack from the install rules (`cpack` in the build folder, or
# `tools/dev package`). Its dependencies come from the program's shared libraries (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${VEXLORA_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${VEXLORA_VERSION}")
set(CPACK_PACKAGE_VENDOR "${VEXLORA_AUTHORS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VEXLORA_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${VEXLORA_AUTHORS}")
set(CPACK_STRIP_FILES ON)
# Installed with DESTDIR into /usr, so that what the install rules write at install time (the desktop
# entry's Exec) names the program where the package puts it.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
include(CPack)
