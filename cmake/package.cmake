# Debian packages through CPack: `ncferry` (the tool, the simulated NC, man pages, bash
# completion, the lock folder) and `ncferry-gui` (the window, its desktop entry and icon), so a
# machine without a display installs the tool without Qt. `cpack -G DEB` in a Release build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ncferry)
set(CPACK_PACKAGE_VENDOR "ncferry developers")
# Who answers for the packages; a shop that builds its own sets its address.
set(NCFERRY_PACKAGE_CONTACT "ncferry developers <ncferry@ncferry.invalid>" CACHE STRING
    "The Maintainer of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${NCFERRY_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tool)
if(TARGET ncferry-gui)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ncferry)
# CPack indents each line of the long description by one space itself.
set(CPACK_COMPONENT_TOOL_DESCRIPTION "DNC tool for CNC controllers (command line)
ncferry lists an NC's directories, reads and sends part programs, deletes
files, makes and deletes directories, finds the device IDs that answer and
streams part programs block by block while the NC machines (DNC), with
restart from a line, a transfer log and a stall alarm, over a serial line
or UDP.
.
ncferry-sim is a simulated NC to rehearse and test with.")
set(CPACK_DEBIAN_TOOL_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/debian/postinst)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME ncferry-gui)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_GUI_DESCRIPTION "DNC tool for CNC controllers (window)
ncferry-gui browses an NC's files by mouse, reads NC files into its editor,
sends files or edited text back, keeps a table of the NCs' addresses and
streams part programs while the NC machines, with a toolpath preview and a
restart dialog.")
set(CPACK_COMPONENT_GUI_DEPENDS tool)
# The tool's package at this very version: the window shares its lock folder and log.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

include(CPack)
