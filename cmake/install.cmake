# What `cmake --install` puts under the prefix: the self-contained molven, the viewer, their man
# pages, and the README with the example board as the package's documentation.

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
