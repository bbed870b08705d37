# Fails where the README names a release's file by another version than the project's:
# the README cannot take the version from project() as the packages do, so every
# zephorin-X.Y.Z and zephorin_X.Y.Z in it is checked against it instead.
# Usage: cmake -DREADME=<README.md> -DVERSION=<the project's version> -P ReadmeVersion.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" text)
string(REGEX MATCHALL "zephorin[-_][0-9]+\\.[0-9]+\\.[0-9]+" named "${text}")
list(LENGTH named count)
if(count EQUAL 0)
  message(FATAL_ERROR "${README} names no release's file with a version")
endif()
set(wrong "")
foreach(name IN LISTS named)
  string(REGEX REPLACE "^zephorin[-_]" "" version "${name}")
  if(NOT version STREQUAL VERSION)
    list(APPEND wrong "${name}")
  endif()
endforeach()
if(wrong)
  list(REMOVE_DUPLICATES wrong)
  message(FATAL_ERROR "${README} names ${wrong}, but the version is ${VERSION}")
endif()
message(STATUS "${count} names of ${README} carry version ${VERSION}")
