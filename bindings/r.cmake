# The R package of the library (bindings/r/), tested wherever R is found and installed by
# `cmake --install` when DOVEL_INSTALL_R_PACKAGE asks for it.
add_subdirectory(bindings/r)
