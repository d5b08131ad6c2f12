# Run by CPack over the staged package before it is built: Debian keeps
# manuals and changelogs compressed and the licence in the copyright file,
# where the plain install keeps the LICENSE beside the README.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(doc ${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/est1040)
set(man ${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/man1)
if(NOT EXISTS ${doc}/README.md OR NOT EXISTS ${man}/est1040.1)
  message(FATAL_ERROR "unexpected package layout under ${root}")
endif()
# The program looks for its system settings where the build said; a package
# holds them in /etc only when the build was configured for the prefix /usr.
if(NOT EXISTS ${root}/etc/est1040/custom.msg)
  message(FATAL_ERROR "no /etc/est1040/custom.msg in the package: configure the build "
                      "with -DCMAKE_INSTALL_PREFIX=/usr (make package does)")
endif()

# As dh_strip does: the compiler's notes are of no use in an installed program.
find_program(EST_STRIP strip)
if(EST_STRIP)
  execute_process(COMMAND ${EST_STRIP} --remove-section=.comment --remove-section=.note
                          ${root}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/est1040)
endif()

file(REMOVE ${doc}/LICENSE)
file(COPY_FILE ${CPACK_EST_COPYRIGHT} ${doc}/copyright)
file(COPY_FILE ${CPACK_EST_CHANGELOG} ${doc}/changelog)

# gzip -n: no name or time stamp inside, so the package builds the same twice.
foreach(f ${man}/est1040.1 ${doc}/changelog)
  execute_process(COMMAND gzip -9nf ${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${f} failed")
  endif()
endforeach()
file(CHMOD ${doc}/copyright ${doc}/changelog.gz ${man}/est1040.1.gz
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
