# The static site of the page: the program compiled to WebAssembly, the page and
# xterm.js from web/node_modules (npm ci in web/), all in build-web/site.
set(xterm_dir ${CMAKE_CURRENT_SOURCE_DIR}/web/node_modules/@xterm/xterm)
if(NOT EXISTS ${xterm_dir}/lib/xterm.js)
  message(FATAL_ERROR "xterm.js is missing: run npm ci in web/ first")
endif()

set(site_dir ${CMAKE_CURRENT_BINARY_DIR}/site)
set_target_properties(zephorin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site_dir})
target_link_options(zephorin PRIVATE
  -sASYNCIFY -sMODULARIZE -sEXPORT_NAME=createZephorin -sENVIRONMENT=web
  -sINITIAL_MEMORY=1MB -sALLOW_MEMORY_GROWTH -sTOTAL_STACK=256KB -sASYNCIFY_STACK_SIZE=16384
  -sFILESYSTEM=0 -sEXPORTED_RUNTIME_METHODS=ENV -Oz)
target_compile_options(zephorin_core PRIVATE -Oz
  -include ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/library_gaps.hpp)
target_compile_options(zephorin PRIVATE -Oz)

# The page shows the project's version where it says @PROJECT_VERSION@. The site carries
# its licence and xterm.js's, whose minified script has no notice of its own.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/web/index.html ${site_dir}/index.html @ONLY)
set(site_files
  ${CMAKE_CURRENT_SOURCE_DIR}/web/page.js
  ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
  ${xterm_dir}/lib/xterm.js
  ${xterm_dir}/css/xterm.css)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${site_files} ${site_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${xterm_dir}/LICENSE ${site_dir}/xterm-LICENSE
  DEPENDS ${site_files} ${xterm_dir}/LICENSE
  COMMENT "Copying the page into ${site_dir}")
