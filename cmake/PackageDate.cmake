# Read by cpack before it writes each package: the archives are dated from the top entry
# of the changelog, as Debian's own package builds date theirs, so that two builds of one
# source agree to the byte whether or not git is installed. An exported
# SOURCE_DATE_EPOCH wins.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS ${CPACK_ZEPHORIN_SOURCE_DIR}/doc/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
  execute_process(
    COMMAND date -u -d "${changelog_date}" +%s
    OUTPUT_VARIABLE package_date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} ${package_date})
endif()
# dpkg-shlibdeps finds a cross build's libraries, and the packages they come from, by the
# architecture it is told the program is for.
if(CPACK_ZEPHORIN_DEBIAN_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} ${CPACK_ZEPHORIN_DEBIAN_ARCHITECTURE})
endif()
