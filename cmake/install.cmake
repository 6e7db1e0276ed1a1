# What cmake --install places, and the Debian package CPack builds from it.  Only the game
# itself is installed: the tools and tests stay in the build tree.

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(KORBALUND_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(KORBALUND_DOCDIR share/doc/korbalund)

# The manual page and the change log go out compressed, without a time stamp, so that two
# builds of the same source give the same files.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(KORBALUND_GZIPPED)
foreach(name korbalund.6 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${GZIP_PROGRAM} -9nc ${KORBALUND_PACKAGING}/${name} > ${CMAKE_BINARY_DIR}/packaging/${name}.gz
    DEPENDS ${KORBALUND_PACKAGING}/${name}
    COMMENT "Compressing ${name}")
  list(APPEND KORBALUND_GZIPPED ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
endforeach()
add_custom_target(korbalund_packaging ALL DEPENDS ${KORBALUND_GZIPPED})

install(TARGETS korbalund RUNTIME DESTINATION ${KORBALUND_INSTALL_BINDIR})
install(FILES text.txt DESTINATION ${KORBALUND_INSTALL_DATADIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY rooms/ DESTINATION ${KORBALUND_INSTALL_DATADIR}/rooms
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  FILES_MATCHING PATTERN "*.map")
# The desktop entry starts the program by its full path, known only once the prefix is (a
# desktop session's PATH may lack /usr/games).
install(CODE "
  set(KORBALUND_EXEC \"\${CMAKE_INSTALL_PREFIX}/${KORBALUND_INSTALL_BINDIR}/korbalund\")
  configure_file(${KORBALUND_PACKAGING}/korbalund.desktop.in
    ${CMAKE_BINARY_DIR}/packaging/korbalund.desktop @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/packaging/korbalund.desktop DESTINATION share/applications
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${KORBALUND_PACKAGING}/korbalund.metainfo.xml DESTINATION share/metainfo
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(size 48 64 128 256)
  install(FILES ${KORBALUND_PACKAGING}/icons/korbalund-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME korbalund.png
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/korbalund.6.gz DESTINATION share/man/man6
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The text database is the game's data, not its documentation.
install(FILES ${KORBALUND_PACKAGING}/lintian-overrides DESTINATION share/lintian/overrides
  RENAME korbalund PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${KORBALUND_PACKAGING}/copyright
  DESTINATION ${KORBALUND_DOCDIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korbalund)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korbalund developers")
set(CPACK_PACKAGE_CONTACT "The Korbalund developers <korbalund@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn-based game of a mountain village's smith")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${KORBALUND_PACKAGING}/description.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font is Debian's; dpkg-shlibdeps adds libtcod, SDL2 and FreeType from the program.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
