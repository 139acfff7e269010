# Warnings every target of ours compiles with; errors in CI.
add_library(kelda_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(kelda_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
    -Wdouble-promotion -Wformat=2)
  if(KELDA_WERROR)
    target_compile_options(kelda_warnings INTERFACE -Werror)
  endif()
endif()

# KELDA_SANITIZE: a comma-separated -fsanitize list applied to every target.
set(KELDA_SANITIZE "" CACHE STRING "Sanitizers, e.g. address,undefined or thread")
if(KELDA_SANITIZE)
  add_compile_options(-fsanitize=${KELDA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KELDA_SANITIZE})
endif()
