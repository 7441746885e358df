# The few shapes of target that the project is made of.

# The archive orvak_<name>, from every source below the current folder. USES names the top folders that it stands on,
# LINKS the outside libraries that it calls.
function(orvak_add_folder name)
    cmake_parse_arguments(PARSE_ARGV 1 folder "" "" "USES;LINKS")
    list(TRANSFORM folder_USES PREPEND orvak_)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
    add_library(orvak_${name} STATIC ${sources})
    target_include_directories(orvak_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(orvak_${name} PUBLIC ${folder_USES} ${folder_LINKS})
    set_property(GLOBAL APPEND PROPERTY ORVAK_OBJECTS $<TARGET_OBJECTS:orvak_${name}>)
    set_property(GLOBAL APPEND PROPERTY ORVAK_OUTSIDE_LIBRARIES ${folder_LINKS})
endfunction()

# Lets the target's sources include "<file's name>.inc", which holds the file's text as a raw string literal.
function(orvak_embed_text target file)
    cmake_path(GET file FILENAME name)
    file(READ ${file} text)
    file(CONFIGURE OUTPUT embedded/${name}.inc CONTENT "R\"embedded(@text@)embedded\"\n" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/embedded)
endfunction()

# A console front end, from the sources in programs/<name>/, for the given role of the library.
function(orvak_add_program name role)
    file(GLOB sources CONFIGURE_DEPENDS ${name}/*.cpp)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE $<IF:$<BOOL:${ORVAK_SHARED}>,orvak,orvak_${role}>)
    add_dependencies(programs ${name})
endfunction()

# The test program <name>_tests, from the sources below tests/<name>/. Its tests carry the label <name>.
function(orvak_add_tests name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${name}/*.cpp)
    add_executable(${name}_tests ${sources})
    target_link_libraries(${name}_tests PRIVATE orvak_test_support orvak_${name} ${ARGN})
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES LABELS ${name} TIMEOUT 300)
endfunction()
