# Read by cpack before it writes each package: the archives are dated from the last
# commit, not from the clock, so that two builds of one commit agree to the byte. An
# exported SOURCE_DATE_EPOCH wins; a tree without its own git (the source archive) takes
# the date of the changelog's top entry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git --git-dir=${CPACK_ZEPHORIN_SOURCE_DIR}/.git log -1 --format=%ct
    OUTPUT_VARIABLE package_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT package_date)
    execute_process(
      COMMAND dpkg-parsechangelog -l ${CPACK_ZEPHORIN_SOURCE_DIR}/doc/changelog -S Timestamp
      OUTPUT_VARIABLE package_date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${package_date})
endif()
# dpkg-shlibdeps finds a cross build's libraries, and the packages they come from, by the
# architecture it is told the program is for.
if(CPACK_ZEPHORIN_DEBIAN_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} ${CPACK_ZEPHORIN_DEBIAN_ARCHITECTURE})
endif()
