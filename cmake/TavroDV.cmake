# Common options of every target of the program.
function(tavrodv_target_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${target} PUBLIC
        TAVRODV_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
        TAVRODV_VERSION_MINOR=${PROJECT_VERSION_MINOR}
        TAVRODV_VERSION_BUG=${PROJECT_VERSION_PATCH}
        QT_NO_KEYWORDS)
endfunction()

# tavrodv_add_library(core a.cpp b.cpp ...) makes tavrodv_core, alias tavrodv::core.
function(tavrodv_add_library name)
    add_library(tavrodv_${name} STATIC ${ARGN})
    add_library(tavrodv::${name} ALIAS tavrodv_${name})
    tavrodv_target_options(tavrodv_${name})
    target_link_libraries(tavrodv_${name} PUBLIC Qt6::Widgets Qt6::Network)
endfunction()

# tavrodv_add_tests(core a_test.cpp ...) makes tavrodv_core_tests, run by CTest.
function(tavrodv_add_tests folder)
    add_executable(tavrodv_${folder}_tests ${ARGN})
    tavrodv_target_options(tavrodv_${folder}_tests)
    target_link_libraries(tavrodv_${folder}_tests PRIVATE
        tavrodv::testsupport tavrodv::all Qt6::Test GTest::gtest GTest::gmock)
    add_dependencies(tavrodv_check tavrodv_${folder}_tests)
    gtest_discover_tests(tavrodv_${folder}_tests
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
