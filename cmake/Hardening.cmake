# Hardening of the optimised builds on ELF targets: position-independent executables,
# a read-only GOT bound at start-up, stack protection, the control-flow protection the
# processor offers (x86's CET marks, arm64's return-address signing and branch targets)
# and fortified libc calls. Test builds also turn on the standard library's bounds
# assertions.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

if(ZEPHORIN_TESTS)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# -fPIE rather than CMake's position-independent code, which gives the static library
# -fPIC: that keeps the compiler from inlining calls between its own functions, and the
# library only ever goes into executables.
check_cxx_compiler_flag(-fPIE zephorin_has_pie)
check_linker_flag(CXX -pie zephorin_links_pie)
if(zephorin_has_pie AND zephorin_links_pie)
  add_compile_options(-fPIE)
  # Executables only: g++ 16 makes a shared library given -pie an executable too.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)
endif()

set(zephorin_optimised "$<CONFIG:Release,RelWithDebInfo>")

# Each compiler takes the control-flow flag of its own processor and refuses the other;
# clang only warns that the other processor's flag goes unused, so a warning refuses it.
set(CMAKE_REQUIRED_FLAGS -Werror)
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection
             -mbranch-protection=standard)
  string(MAKE_C_IDENTIFIER "zephorin_has${flag}" variable)
  check_cxx_compiler_flag(${flag} ${variable})
  if(${variable})
    add_compile_options($<${zephorin_optimised}:${flag}>)
  endif()
endforeach()
unset(CMAKE_REQUIRED_FLAGS)
# The x87 operations are a few instructions each around ten-byte operands that only the
# x87 writes: a canary there guards nothing and made each a tenth slower. Where they
# fall against 32-byte lines swung a whole conversion by 80 per cent as the flags moved
# the code (fpu_bench, conversion_bench); aligned, they run alike in every build.
set_source_files_properties(src/arithmetic/fpu_hardware.cpp PROPERTIES COMPILE_OPTIONS
                            "-falign-functions=32;$<${zephorin_optimised}:-fno-stack-protector>")

check_linker_flag(CXX "LINKER:-z,relro,-z,now" zephorin_has_relro_now)
if(zephorin_has_relro_now)
  add_link_options($<${zephorin_optimised}:LINKER:-z,relro,-z,now>)
endif()

# Fortified calls need the optimiser, and the sanitizers replace the same calls with
# checks of their own.
if(NOT ZEPHORIN_SANITIZE AND NOT ZEPHORIN_FUZZ)
  set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
  check_cxx_source_compiles([[
    #include <cstdio>
    #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
    #error no third fortify level
    #endif
    int main() { return 0; }
  ]] zephorin_has_fortify_3)
  unset(CMAKE_REQUIRED_FLAGS)
  if(zephorin_has_fortify_3)
    set(fortify_level 3)
  else()
    set(fortify_level 2)
  endif()
  add_compile_options($<${zephorin_optimised}:-U_FORTIFY_SOURCE>
                      $<${zephorin_optimised}:-D_FORTIFY_SOURCE=${fortify_level}>)
endif()
