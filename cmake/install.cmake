# make install / cmake --install: the programs in bin, the shipped files in
# share/foldrix, the man pages in share/man/man1. The programs find the
# shipped files beside them (a build tree) or in ../share/foldrix, so the
# tree can be installed under any prefix.
include(GNUInstallDirs)

install(TARGETS foldrix leafout RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# pkunzip's stand-in for archives that are not zip files: run by foldrix only.
install(TARGETS foldrix-unpack RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/foldrix)

file(GLOB foldrix_shipped LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
list(FILTER foldrix_shipped EXCLUDE REGEX "/CMakeLists.txt$")
install(FILES ${foldrix_shipped} DESTINATION ${CMAKE_INSTALL_DATADIR}/foldrix)

# Man pages go out compressed, as Debian wants them.
set(foldrix_man_pages)
foreach(page foldrix.1 leafout.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/man/${page} > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}
    COMMENT "Compressing ${page}")
  list(APPEND foldrix_man_pages ${compressed})
endforeach()
add_custom_target(foldrix_man ALL DEPENDS ${foldrix_man_pages})
install(FILES ${foldrix_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian keeps a package's changelog compressed beside its copyright.
set(foldrix_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${foldrix_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${foldrix_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(foldrix_changelog ALL DEPENDS ${foldrix_changelog})
install(FILES ${foldrix_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# make deb: a Debian package of the same tree, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME foldrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "FOLDRIX developers <foldrix@example.com>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text shell for downloads, zip files and file management")
set(CPACK_PACKAGE_DESCRIPTION "A keyboard-driven 80x25 text-mode shell, first written for DOS: it lists the
files a download brought, makes and unpacks zip files with Info-ZIP, copies,
moves, deletes and renames files through one selector, and prints its manual
with the leafout utility.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libncursesw6, libtinfo6, libvterm0, zip, unzip")
# The other archives a download brings: 7z, rar, lzh, cab, iso, tar (bsdtar) and arj;
# ncurses-term: the direct-colour terminal types (xterm-direct, ...) that draw
# the exact VGA colours on a true-colour terminal.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, libarchive-tools, arj, ncurses-term")
include(CPack)
