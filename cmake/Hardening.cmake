# Hardening for everything the project builds, stated here instead of left to the compiler's defaults or a packager's
# flags: a position-independent executable, read-only relocations bound at start-up, the stack protector, fortified
# library calls and control-flow protection where the compiler has it.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
check_cxx_compiler_flag(-fcf-protection ZENTHORAL_HAVE_CF_PROTECTION)
if(ZENTHORAL_HAVE_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)

# _FORTIFY_SOURCE needs the optimizer (glibc warns without it), and the sanitizers intercept the same calls.
# Undefine it first: a packager's flags may already set another level.
if(NOT ZENTHORAL_TSAN AND NOT ZENTHORAL_ASAN)
  set(ZENTHORAL_FORTIFY "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${ZENTHORAL_FORTIFY}:-U_FORTIFY_SOURCE>" "$<${ZENTHORAL_FORTIFY}:-D_FORTIFY_SOURCE=2>")
else()
  set(ZENTHORAL_FORTIFY 0)
endif()
