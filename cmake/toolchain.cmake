# Language level, warnings, sanitizers, and the tools that speed up a build where they are installed.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

# Records are built with designated initialisers that leave out the fields whose defaults serve.
add_compile_options(-Wall -Wextra -Wformat=2 -Wno-missing-field-initializers)
# g++ 12 reports overlapping copies inside std::string's own concatenation (GCC bug 105329).
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
# Scripts can see every rounding, and a constant folded by the compiler must equal the one computed at run time.
add_compile_options(-ffp-contract=off)
# Nothing replaces the library's functions from outside, so calls between them may be inlined.
add_compile_options(-fno-semantic-interposition)

# The fuzz build uses another compiler, whose warnings are not the ones that the tree is kept free of.
if((ORVAK_WERROR OR DEFINED ENV{CI}) AND NOT ORVAK_FUZZ)
    add_compile_options(-Werror)
endif()

if(ORVAK_SANITIZERS)
    add_compile_options(-fsanitize=${ORVAK_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${ORVAK_SANITIZERS})
endif()

# Every library records what its branches cover, and the fuzz targets link libFuzzer's driver.
if(ORVAK_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
    add_link_options(-fuse-ld=mold)
endif()
