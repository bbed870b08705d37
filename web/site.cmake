# The static site of the page: the program compiled to WebAssembly, and beside it the
# page, xterm.js from web/node_modules (npm ci in web/) and the service worker, all in
# build-web/site; web/make_site.mjs puts the page's part there after every build.
set(xterm_dir ${CMAKE_CURRENT_SOURCE_DIR}/web/node_modules/@xterm/xterm)
if(NOT EXISTS ${xterm_dir}/lib/xterm.js)
  message(FATAL_ERROR "xterm.js is missing: run npm ci in web/ first")
endif()
find_program(NODE_EXECUTABLE node REQUIRED)

set(site_dir ${CMAKE_CURRENT_BINARY_DIR}/site)
set_target_properties(zephorin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site_dir})
target_link_options(zephorin PRIVATE
  -sASYNCIFY -sMODULARIZE -sEXPORT_NAME=createZephorin -sENVIRONMENT=web
  -sINITIAL_MEMORY=1MB -sALLOW_MEMORY_GROWTH -sTOTAL_STACK=256KB -sASYNCIFY_STACK_SIZE=16384
  -sFILESYSTEM=0 -sEXPORTED_RUNTIME_METHODS=ENV -Oz)
target_compile_options(zephorin_core PRIVATE -Oz
  -include ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/library_gaps.hpp)
target_compile_options(zephorin PRIVATE -Oz)

# Run at every build: it is quick, and the key table and the source archive follow
# files (README.md, the commit) that no dependency here would name.
add_custom_target(site ALL
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/web/make_site.mjs
    ${CMAKE_CURRENT_SOURCE_DIR} ${xterm_dir} ${site_dir} ${PROJECT_VERSION}
  DEPENDS zephorin
  COMMENT "Putting the page beside the program in ${site_dir}")
