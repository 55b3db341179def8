# Debian's hardening flags, as dpkg-buildflags gives them with every
# hardening feature on (DEB_BUILD_MAINT_OPTIONS=hardening=+all): stack
# protector, _FORTIFY_SOURCE, format checks, relocations read-only and bound
# at start. Its optimisation, debug and file-prefix flags are left out: the
# build type sets those. Sets RCG_HARDENING_COMPILE_FLAGS and
# RCG_HARDENING_LINK_FLAGS; both stay empty in a sanitizer build, with
# RCG_HARDENING off, and where dpkg-buildflags is missing.

function(rcg_debian_flags kind result)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${status}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
  set(${result} ${flags} PARENT_SCOPE)
endfunction()

set(RCG_HARDENING_COMPILE_FLAGS)
set(RCG_HARDENING_LINK_FLAGS)
if(RCG_HARDENING AND NOT RCG_SANITIZE)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    rcg_debian_flags(CPPFLAGS preprocessor)
    rcg_debian_flags(CXXFLAGS compiler)
    rcg_debian_flags(LDFLAGS linker)
    set(RCG_HARDENING_COMPILE_FLAGS ${preprocessor} ${compiler})
    set(RCG_HARDENING_LINK_FLAGS ${linker})
    message(STATUS "Hardening flags: ${RCG_HARDENING_COMPILE_FLAGS} ${RCG_HARDENING_LINK_FLAGS}")
  else()
    message(STATUS "dpkg-buildflags not found (package dpkg-dev): built without hardening flags")
  endif()
endif()
