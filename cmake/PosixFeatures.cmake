# What the POSIX folder takes from the system where the system has it: each call's
# feature check defines HAVE_* for zephorin_core and what links it (the tests), and the
# code has a portable fallback for each. ZEPHORIN_PORTABLE_FALLBACKS=ON defines none of them, so that the paths of a
# system without them (the BSDs, macOS) are built and tested here.
option(ZEPHORIN_PORTABLE_FALLBACKS "Take the portable fallback of every call not every POSIX system has" OFF)
include(CheckCXXSourceCompiles)
include(CheckCXXSymbolExists)

function(zephorin_posix_features target)
  if(ZEPHORIN_PORTABLE_FALLBACKS)
    return()
  endif()
  check_cxx_symbol_exists(tee fcntl.h HAVE_TEE)
  check_cxx_symbol_exists(pipe2 unistd.h HAVE_PIPE2)
  check_cxx_symbol_exists(ENOMEDIUM cerrno HAVE_ENOMEDIUM)
  check_cxx_symbol_exists(EMEDIUMTYPE cerrno HAVE_EMEDIUMTYPE)
  check_cxx_symbol_exists(SIGRTMAX csignal HAVE_SIGRTMAX)
  check_cxx_symbol_exists(strerrordesc_np cstring HAVE_STRERRORDESC_NP)
  # The x87 status word in the signal context, as glibc lays it out on x86.
  check_cxx_source_compiles([[
#include <ucontext.h>
unsigned Status(const ucontext_t& user) {
#if defined(__x86_64__)
  return user.uc_mcontext.fpregs->swd;
#elif defined(__i386__)
  return user.uc_mcontext.fpregs->sw;
#else
#error no x87
#endif
}
int main() { return 0; }]] HAVE_X87_STATUS_IN_CONTEXT)
  foreach(feature HAVE_TEE HAVE_PIPE2 HAVE_ENOMEDIUM HAVE_EMEDIUMTYPE HAVE_SIGRTMAX
                  HAVE_STRERRORDESC_NP HAVE_X87_STATUS_IN_CONTEXT)
    if(${feature})
      target_compile_definitions(${target} PUBLIC ${feature}=1)
    endif()
  endforeach()
endfunction()
