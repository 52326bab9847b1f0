# add_project_test(NAME source... LIBS lib...): one GoogleTest executable, discovered by CTest.
function(add_project_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main project_options)
    target_compile_definitions(${name} PRIVATE
        PROJECT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        PROJECT_BINARY_DIR="${CMAKE_BINARY_DIR}"
        CORPUS_DIR="${CMAKE_SOURCE_DIR}/tests/corpus")
    if(EMSCRIPTEN)
        # The test reads the fonts and pictures of the build machine through Node's file system.
        target_link_options(${name} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1)
        # Node runs the test as a whole; discovery would start it once per test case.
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
endfunction()
