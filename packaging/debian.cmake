# The Debian package of everything `cmake --install` puts into a prefix, under /usr:
# `scripts/package` builds it (cpack in a built tree). Its runtime dependencies (Qt 6, expat, ICU
# and the C++ runtime) are read off the installed programs by dpkg-shlibdeps, so they name the
# library packages, with the versions, of the Debian release it was built on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dovel-parser)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The DovelParser developers")
set(CPACK_PACKAGE_VENDOR "The DovelParser developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read, convert and view dovelition studies of specimens")
set(CPACK_PACKAGE_DESCRIPTION
"Taxonomists describe how a set of specimens (individuals) is split into groups in several
alternative ways, called dovelitions, with scores, type records and localities. This package
reads such studies in the line-oriented Matricial form (.dovel) and in the XML form, and
writes either form exactly.

It holds the dovel command line (JSON text of a study, conversion between the two forms, a
summary of a file, batch conversion, a consistency check, the study as one table, the
agreement between its partitions and a picture of them), the DovelParser desktop program,
which shows a file beside its two conversions and a window with the picture of its partitions,
and the C++20 library they are built on, with its headers, a CMake
package (find_package(DovelParser)) and a pkg-config file (dovel-parser). Building against the
library also needs libexpat1-dev and libicu-dev.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libexpat1-dev, libicu-dev, pkg-config | cmake")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Everything `cmake --install` puts into a prefix but the R package (component r), which is built
# for the R of the machine it is installed on: the package installs the other component alone.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

include(CPack)
