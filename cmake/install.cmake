# What `cmake --install` puts under the prefix: the self-contained molven, the viewer, their man
# pages, the systemd units, and the README with the example board as the documentation.

include(GNUInstallDirs)

option(MOLVEN_INSTALL_SHARED "Also install the shared-runtime build, as molven-shared" OFF)

install(TARGETS molven molven-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(MOLVEN_INSTALL_SHARED)
  install(TARGETS molven-shared RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/docs/molven.1 ${PROJECT_SOURCE_DIR}/view/molven-view.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's picture, where its link finds it.
install(FILES ${PROJECT_SOURCE_DIR}/docs/avatar-bulletin.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/board
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The systemd units: a run on a board and its daily timer. The service names molven where this
# install puts it, so it is made when installing, under the prefix given then.
set(MOLVEN_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING
    "Where the systemd units go: relative to the prefix, or absolute")
set(unit_source ${PROJECT_SOURCE_DIR}/systemd/molven@.service.in)
set(unit_made ${PROJECT_BINARY_DIR}/systemd/molven@.service)
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(bindir_at_install "${CMAKE_INSTALL_BINDIR}")
else()
  set(bindir_at_install "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
endif()
install(CODE "set(MOLVEN_BINDIR \"${bindir_at_install}\")
              configure_file(\"${unit_source}\" \"${unit_made}\" @ONLY)")
install(FILES ${unit_made} ${PROJECT_SOURCE_DIR}/systemd/molven@.timer
        DESTINATION ${MOLVEN_SYSTEMD_UNIT_DIR})
