# GoogleTest for the tests. A build for Debian finds the installed libraries (libgtest-dev,
# libgmock-dev, multiarch for a cross build); the Windows build compiles Debian's sources
# (package googletest, /usr/src/googletest) into its own tree, once for all the tests, with
# GoogleTest's flags instead of the project's warnings.
if(TARGET GTest::gtest)
  return()
endif()
if(NOT WIN32)
  find_package(GTest REQUIRED)
  return()
endif()
set(MOLVEN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built for the Windows tests")
if(NOT EXISTS ${MOLVEN_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "The Windows tests need GoogleTest's sources: scripts/install-deps windows")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "GoogleTest is built for the tests only" FORCE)
add_subdirectory(${MOLVEN_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_property(TARGET gtest gtest_main gmock gmock_main PROPERTY COMPILE_OPTIONS)
