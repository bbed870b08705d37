# Fails on a function that a seam header (src/platform/*.hpp) declares and that no room
# above the seam calls: the seam is the porting contract, and what only the system
# folders and vt call belongs in a header below it. The rooms above are every file of
# src/ outside src/platform/ and src/vt/.
# Usage: cmake -DSOURCE_DIR=<top of the tree> -P SeamContract.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB seam_headers "${SOURCE_DIR}/src/platform/*.hpp")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.cpp"
     "${SOURCE_DIR}/src/*.hpp")
set(above "")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "^(platform|vt)/")
    file(READ "${SOURCE_DIR}/src/${source}" text)
    string(APPEND above "\n${text}")
  endif()
endforeach()
if(NOT seam_headers OR above STREQUAL "")
  message(FATAL_ERROR "no seam headers or no rooms above them under ${SOURCE_DIR}/src")
endif()

# A declaration opens its line: [[noreturn]], a return type, the function's name, "(".
set(declaration "^(\\[\\[noreturn\\]\\] )?([A-Za-z_][A-Za-z0-9_:]*[ *&]+)+([A-Z][A-Za-z0-9_]*)\\(")
set(wrong "")
set(count 0)
foreach(header IN LISTS seam_headers)
  file(STRINGS "${header}" lines REGEX "${declaration}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${declaration}" _ "${line}")
    set(name "${CMAKE_MATCH_3}")
    math(EXPR count "${count} + 1")
    if(NOT above MATCHES "[^A-Za-z0-9_]${name}[^A-Za-z0-9_]")
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${header}")
      list(APPEND wrong "${shown}: ${name} is called by no room above the seam")
    endif()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n" report)
  message(FATAL_ERROR "the seam declares more than its callers use:\n${report}")
endif()
message(STATUS "the ${count} functions of the seam are each called above it")
