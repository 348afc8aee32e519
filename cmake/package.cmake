# `cpack -G DEB` (or `make package`) builds molven_<version>_<arch>.deb from the install rules;
# its library dependencies are worked out by dpkg-shlibdeps from the installed binaries.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME molven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "molven maintainers <maintainers@molven.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "door usage counter and bulletin writer for a BBS")
set(CPACK_PACKAGE_DESCRIPTION
    "molven adds up each door's counter file on a bulletin-board system,\n\
rewrites the file to hold only that sum, and writes two bulletins listing\n\
every door with its count and the grand total: a plain-text one and one\n\
coloured with AVATAR codes. Its files are MS-DOS text files (CR LF lines,\n\
code page 437). molven-view shows either bulletin in a modern terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
