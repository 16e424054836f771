# The Debian package, built by CPack from the same install rules as
# `cmake --install`: `cpack -G DEB` in a tree configured with the prefix /usr
# (scripts/build-deb.sh does both).

set(KELDRA_PACKAGE_NAME keldra-board-tools)
set(KELDRA_PACKAGE_MAINTAINER "KELDRA board tools maintainers <maintainers@keldra-board-tools.invalid>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

# Debian wants the copyright and the changelog of every package in its doc
# folder, the changelog compressed.
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${KELDRA_PACKAGE_NAME})
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog} DESTINATION ${package_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KELDRA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KELDRA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "board tool and I/O panel for ATmega32 boards with an FTDI chip")
set(CPACK_PACKAGE_DESCRIPTION
    "TORVIK writes the fuses and the flash of an ATmega32 board through the FTDI\n"
    "FT232R chip wired to its serial programming lines, and offers a serial\n"
    "terminal. TELMA1 polls a serial I/O device and shows and drives its analog\n"
    "and digital inputs and outputs.\n"
    "\n"
    "The package also holds SERVA (libSERVA.so), the serial-line library both\n"
    "programs use, with its header and pkg-config file for other programs, a\n"
    "virtual board and a virtual I/O device to try the programs without\n"
    "hardware, the demo firmware, and the udev rule that opens FTDI chips to\n"
    "the plugdev group.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")

set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed from the programs' and the library's ELF files, not
# written by hand. Only what the programs load at run time by file, which no
# ELF file names, is added: Qt's platform plugins (without them no window
# opens, and Qt only recommends them), Qt's German translations, and the
# fonts the windows are laid out in (MS Sans Serif from fonts-wine, FreeSans
# for the sizes it lacks, Liberation Mono for the listing's Courier from
# fonts-liberation2).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, fonts-wine, fonts-freefont-ttf, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/postinst
    ${CMAKE_CURRENT_LIST_DIR}/postrm
    ${CMAKE_CURRENT_LIST_DIR}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
