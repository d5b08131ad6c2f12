# `make package`: a Debian package built by CPack from the install rules, with
# its dependencies worked out from the binary (dpkg-shlibdeps). The package's
# version is the project's, as for --version and the manual.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME est1040)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The est1040 developers")
set(CPACK_PACKAGE_CONTACT "The est1040 developers <est1040@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "quick estimate of a client's 1993 federal income tax (Form 1040)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "est1040 is a full-screen console program for a tax preparer. The operator
keys a client's identity, filing status, dependents, W-2 wages and
withholding, business and other income, credits and Schedule A deductions
into one form; after every field the program recomputes the earned income
credit, the child care credit, the deduction, self-employment tax, the tax
due and the refund or balance due.
.
It keeps a names file of the clients it has estimated, exports it, prints a
names report and mailing labels three across, and prints the full estimate.
The same engine estimates clients in batch from CSV (est1040 estimate).")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Debian's layout for what the install rules put in the documents: the
# manual and the changelog compressed, the licence as the copyright file.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianLayout.cmake)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
# The example message file in /etc/est1040 is a conffile: an upgrade keeps
# the preparer's own lines, and dpkg asks before it replaces an edited file.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/est1040/custom.msg\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_EST_COPYRIGHT ${CMAKE_SOURCE_DIR}/packaging/copyright)
set(CPACK_EST_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
include(CPack)
