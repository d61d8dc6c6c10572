# Warnings, hardening, sanitizers, and the tools that make a second build quick.

# Designated initializers may leave members out; that is what they are for.
add_compile_options(-Wall -Wextra -Wshadow -Werror -Wno-missing-field-initializers
                    -fstack-protector-strong)
add_compile_definitions(_GLIBCXX_ASSERTIONS)

# g++ 12 reports overlaps and uninitialised reads inside std::string and std::optional that
# cannot happen (GCC bugs 105329 and 80635).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
endif()

if(VELTRANE_SANITIZERS)
  add_compile_options(-fsanitize=${VELTRANE_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VELTRANE_SANITIZERS})
endif()

find_program(CCACHE ccache)
if(CCACHE)
  # With paths made relative, every checkout on the machine shares one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()
