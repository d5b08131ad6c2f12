# What `cmake --install` (and `make install`, and the package) puts where:
# the program, its manual page, its bash completion, the documents with
# examples of the two files a preparer starts from, the picture of the
# credit with the households and the script it is drawn from, and the
# example message file in the system's settings folder.
include(GNUInstallDirs)

# The manual carries the project's version, the same one --version prints.
configure_file(${CMAKE_SOURCE_DIR}/doc/est1040.1.in ${CMAKE_BINARY_DIR}/doc/est1040.1 @ONLY)

install(TARGETS est1040 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/doc/est1040.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/completion/est1040
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/custom.msg ${CMAKE_SOURCE_DIR}/examples/clients.csv
              ${CMAKE_SOURCE_DIR}/examples/credit-households.csv
              ${CMAKE_SOURCE_DIR}/examples/credit-schedule.gp
              ${CMAKE_SOURCE_DIR}/examples/credit-schedule.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The system's settings folder is GNUInstallDirs' sysconfdir: PREFIX/etc, or
# /etc for the prefix /usr (the package). The program looks there last, after
# the current folder and the user's folder (EST_SYSTEM_CONFIG_DIR, compiled
# in), so a fresh install prints F7 with the example lines until the preparer
# puts his own in one of the three. Under /usr the folder is outside the
# prefix, hence the full path; elsewhere it moves with --prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_SYSCONFDIR}" OR CMAKE_INSTALL_FULL_SYSCONFDIR STREQUAL "/etc")
  set(EST_SYSCONF_DESTINATION ${EST_SYSTEM_CONFIG_DIR})
else()
  set(EST_SYSCONF_DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/est1040)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/examples/custom.msg DESTINATION ${EST_SYSCONF_DESTINATION})

include(cmake/Package.cmake)

# The browser edition (make web), when it has been built: the static site
# in PREFIX/share/est1040/web/ (/usr/share/est1040/web/ for the package).
# Without it the install and the package are the program alone.
set(EST_WEB_SITE_BUILT ${CMAKE_SOURCE_DIR}/build-web/site)
if(EXISTS ${EST_WEB_SITE_BUILT}/index.html AND NOT EMSCRIPTEN)
  install(DIRECTORY ${EST_WEB_SITE_BUILT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/est1040/web
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
