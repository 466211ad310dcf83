# The browser build's tests. The OpenGL-free logic tests (LogicTests.cmake, which the Windows
# build runs under Wine) are compiled with emscripten and run under node, on the machine's real
# files.
# The page itself is tested in headless Chromium, driven by puppeteer-core (tests/web, node's
# own test runner): the site as built, and a test page of the seeded game beside it.
find_package(GTest REQUIRED CONFIG)

include(LogicTests.cmake)
add_executable(quorvel_logic_tests ${QUORVEL_LOGIC_TESTS} support/TempFolder.cpp)
target_include_directories(quorvel_logic_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quorvel_logic_tests PRIVATE quorvel_core GTest::gtest GTest::gtest_main quorvel_warnings)
target_compile_definitions(quorvel_logic_tests PRIVATE QUORVEL_RESOURCES_DIR="${QUORVEL_RESOURCES_DIR}/")
# The machine's own file system (NODERAWFS), as the desktop's tests see it.
target_link_options(quorvel_logic_tests PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)
add_dependencies(quorvel_logic_tests resources)
# Node 18 and later have fetch, which emscripten 3.1.6 would use for the WebAssembly file.
add_test(NAME web.logic COMMAND ${QUORVEL_NODE} --no-experimental-fetch $<TARGET_FILE:quorvel_logic_tests>)
set_tests_properties(web.logic PROPERTIES LABELS "node;logic")

# The seeded game's test page: never part of the site or its zip.
set(QUORVEL_TEST_SITE_DIR ${CMAKE_BINARY_DIR}/test-site)
add_executable(quorvel_seeded programs/seeded_page.cpp)
target_link_libraries(quorvel_seeded PRIVATE quorvel_core quorvel_warnings)
# Its wait for a stalled download is short, so that the tests of one take seconds.
quorvel_page(quorvel_seeded ${QUORVEL_TEST_SITE_DIR} "{ downloadStall: 3000 }")
# The same manifest as the site's, so the same screenshots beside it.
add_custom_command(
    OUTPUT ${QUORVEL_TEST_SITE_DIR}/screenshots/narrow.png ${QUORVEL_TEST_SITE_DIR}/screenshots/wide.png
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUORVEL_WEB_SITE_DIR}/screenshots ${QUORVEL_TEST_SITE_DIR}/screenshots
    DEPENDS ${QUORVEL_WEB_SCREENSHOTS}
    VERBATIM)
add_custom_target(test_site_screenshots ALL
    DEPENDS ${QUORVEL_TEST_SITE_DIR}/screenshots/narrow.png ${QUORVEL_TEST_SITE_DIR}/screenshots/wide.png)

# Each file of tests/web is one ctest, run one at a time (each starts its own Chromium).
file(GLOB QUORVEL_PAGE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.test.mjs)
foreach(test ${QUORVEL_PAGE_TESTS})
    get_filename_component(name ${test} NAME_WE)
    add_test(NAME web.page.${name} COMMAND ${QUORVEL_NODE} --test --test-reporter=spec ${test})
    set_tests_properties(web.page.${name} PROPERTIES LABELS "chromium;page" RUN_SERIAL TRUE
        ENVIRONMENT "QUORVEL_SITE_DIR=${QUORVEL_WEB_SITE_DIR};QUORVEL_TEST_SITE_DIR=${QUORVEL_TEST_SITE_DIR};QUORVEL_DESKTOP_GAME=${QUORVEL_HOST_BUILD_DIR}/quorvel;QUORVEL_DESKTOP_SEEDED_GAME=${QUORVEL_HOST_BUILD_DIR}/quorvel_seeded;QUORVEL_SHOTS_DIR=${CMAKE_BINARY_DIR}/shots")
endforeach()
