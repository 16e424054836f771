# keldra_require(<found> <debian package> <what>): stops the configuration
# when a dependency is missing, naming the package that brings it. Nothing
# of the build is ever left out quietly.
function(keldra_require found package what)
  if(NOT ${found})
    message(FATAL_ERROR
      "${what} not found: install the Debian package ${package} "
      "(scripts/install-deps.sh installs everything the build and the tests need).")
  endif()
endfunction()
