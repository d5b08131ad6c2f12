# What `cmake --install` (and `make install`, and the package) puts where:
# the program, its manual page, its bash completion, and the documents with
# examples of the two files a preparer starts from, and the picture of the
# credit with the households and the script it is drawn from.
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
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/doc/credit-schedule.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
include(cmake/Package.cmake)
