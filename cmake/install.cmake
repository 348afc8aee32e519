# What `cmake --install` puts under the prefix: molven (the shared-runtime build, or with
# MOLVEN_INSTALL_STATIC the self-contained one), the viewer, their man pages, the systemd units,
# and the README with the example board as the documentation.

include(GNUInstallDirs)

option(MOLVEN_INSTALL_STATIC
       "Install the self-contained build as molven, for a machine without its shared libraries" OFF)

if(MOLVEN_INSTALL_STATIC)
  install(TARGETS molven molven-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  install(PROGRAMS $<TARGET_FILE:molven-shared> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME molven)
  install(TARGETS molven-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The man pages, with the version in their title line.
foreach(page docs/molven.1 view/molven-view.1)
  get_filename_component(name ${page} NAME)
  get_filename_component(program ${page} NAME_WE)
  file(READ ${PROJECT_SOURCE_DIR}/${page} text)
  string(REGEX REPLACE "(\n?\\.TH [^\n]*\"${program}) [0-9.]+\"" "\\1 ${PROJECT_VERSION}\""
         text "${text}")
  file(WRITE ${PROJECT_BINARY_DIR}/man/${name} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  install(FILES ${PROJECT_BINARY_DIR}/man/${name} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures, where its links find them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/avatar-bulletin.png
              ${PROJECT_SOURCE_DIR}/docs/door-usage-chart.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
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
