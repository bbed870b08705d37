# What every Debian cross build shares: the cross g++ named by zephorin_target_triplet,
# and the target's libraries found where Debian's multiarch packages put them
# (/usr/lib/<zephorin_multiarch>), or under ZEPHORIN_TARGET_ROOT where the target's
# packages were unpacked into a folder of their own instead.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${zephorin_target_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${zephorin_target_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${zephorin_multiarch})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZEPHORIN_TARGET_ROOT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

set(pkg_config_dirs /usr/lib/${zephorin_multiarch}/pkgconfig /usr/share/pkgconfig)
if(ZEPHORIN_TARGET_ROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZEPHORIN_TARGET_ROOT})
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
  set(target_libraries ${ZEPHORIN_TARGET_ROOT}/usr/lib/${zephorin_multiarch})
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -L${target_libraries} -Wl,-rpath-link,${target_libraries}")
  list(PREPEND pkg_config_dirs ${target_libraries}/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ZEPHORIN_TARGET_ROOT})
endif()
list(JOIN pkg_config_dirs ":" pkg_config_path)
set(ENV{PKG_CONFIG_LIBDIR} ${pkg_config_path})
