# The Windows test programs, run under Wine through ctest (CMAKE_CROSSCOMPILING_EMULATOR).
# Each suite is built once: the OpenGL-free tests in one program, the tests that need a real
# OpenGL context (Wine's opengl32 on Mesa, under Xvfb) in another. Suites that cannot run
# under Wine stay registered but disabled, each with its reason as its label.
find_package(GTest REQUIRED CONFIG)

# Wine maps the Linux root to drive Z:.
set(QUORVEL_WINE_RESOURCES_DIR "Z:${QUORVEL_RESOURCES_DIR}/")

include(LogicTests.cmake)
# The save writer's tests (a page has no thread to save on), and the Windows platform files' own.
list(APPEND QUORVEL_LOGIC_TESTS app/SaveWriterTest.cpp
     platform/windows/FilesWindowsTest.cpp platform/windows/AudioEngineXAudio2Test.cpp)
set(QUORVEL_GL_TESTS
    scene/CameraTest.cpp scene/CameraControlsTest.cpp scene/PickingTest.cpp scene/BoardRendererTest.cpp
    gui/DifficultyMenuViewTest.cpp gui/MainMenuViewTest.cpp gui/OptionsMenuViewTest.cpp gui/PlayViewTest.cpp
    gui/RecordsViewTest.cpp gui/ScreenDrawingTest.cpp gui/TextLayoutTest.cpp gui/ViewTest.cpp
    app/CursorPositionTest.cpp app/InputRoutingTest.cpp app/OptionActionsTest.cpp
    resources/ResourcesTest.cpp)

function(quorvel_windows_tests name)
    add_executable(${name} ${ARGN} support/TempFolder.cpp support/GlWindow.cpp)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE quorvel_core GTest::gtest GTest::gtest_main)
    # M_PI and friends: MinGW keeps them behind _USE_MATH_DEFINES in strict C++.
    target_compile_definitions(${name} PRIVATE QUORVEL_RESOURCES_DIR="${QUORVEL_WINE_RESOURCES_DIR}" _USE_MATH_DEFINES)
    # Beside the game, so that the program's own folder holds the Resources folder too.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    add_dependencies(${name} resources)
endfunction()

quorvel_windows_tests(quorvel_logic_tests ${QUORVEL_LOGIC_TESTS})
quorvel_windows_tests(quorvel_gl_tests ${QUORVEL_GL_TESTS})

add_test(NAME windows.logic COMMAND quorvel_logic_tests)
set_tests_properties(windows.logic PROPERTIES LABELS "wine;logic")
# Each test with a window waits seconds on Wine's window and context set-up while the
# processor idles, so the OpenGL suite runs as shards side by side (ctest -j).
set(QUORVEL_GL_SHARDS 8)
math(EXPR QUORVEL_LAST_SHARD "${QUORVEL_GL_SHARDS} - 1")
foreach(shard RANGE ${QUORVEL_LAST_SHARD})
    add_test(NAME windows.gl.${shard} COMMAND quorvel_gl_tests)
    set_tests_properties(windows.gl.${shard} PROPERTIES LABELS "wine;opengl"
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${QUORVEL_GL_SHARDS};GTEST_SHARD_INDEX=${shard}")
endforeach()

# The game's imports, read on Linux with MinGW's objdump.
add_test(NAME windows.imports COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/imports.sh ${CMAKE_OBJDUMP}
                                      $<TARGET_FILE:quorvel>)
set_tests_properties(windows.imports PROPERTIES LABELS "imports")

# The real game, its zip and its installer, driven from Linux (xdotool, ImageMagick).
add_test(NAME windows.game COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/game.sh $<TARGET_FILE:quorvel>)
set_tests_properties(windows.game PROPERTIES LABELS "wine;game" RUN_SERIAL TRUE)
add_test(NAME windows.installer
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer.sh ${CMAKE_BINARY_DIR}/Quorvel-${PROJECT_VERSION}-windows-x64.exe)
set_tests_properties(windows.installer PROPERTIES LABELS "wine;installer" RUN_SERIAL TRUE)

# The game ended from outside (the session's end), its command line with the output
# redirected, and a data.bin another program holds while the game starts.
add_executable(hold_file programs/hold_file.cpp)
target_link_options(hold_file PRIVATE -municode)
set_target_properties(hold_file PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME windows.ending COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/ending.sh $<TARGET_FILE:quorvel>
                                     $<TARGET_FILE:hold_file>)
set_tests_properties(windows.ending PROPERTIES LABELS "wine;game" RUN_SERIAL TRUE)

# Saves while other programs hold data.bin or its lock, and two copies at once, on the seeded
# test build of the game, which writes when each frame finished.
add_executable(quorvel_seeded WIN32 programs/seeded_game.cpp)
target_link_libraries(quorvel_seeded PRIVATE quorvel_core)
set_target_properties(quorvel_seeded PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME windows.saving COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/saving.sh
                                     $<TARGET_FILE:quorvel_seeded> $<TARGET_FILE:hold_file>)
set_tests_properties(windows.saving PROPERTIES LABELS "wine;game" RUN_SERIAL TRUE)
# A start with data.bin held by another program (the delay to the first frame against a free
# start) or marked read-only, on the seeded test build, which counts its frames.
add_test(NAME windows.starting COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/starting.sh
                                       $<TARGET_FILE:quorvel_seeded> $<TARGET_FILE:hold_file>)
set_tests_properties(windows.starting PROPERTIES LABELS "wine;game" RUN_SERIAL TRUE)

# The middle button opening around a number in the seeded game; where to click comes from
# the game's own code on the same seed.
add_executable(open_around_plan programs/open_around_plan.cpp)
target_include_directories(open_around_plan PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(open_around_plan PRIVATE quorvel_core)
set_target_properties(open_around_plan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME windows.openaround COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/open_around.sh
                                         $<TARGET_FILE:quorvel_seeded> $<TARGET_FILE:open_around_plan>
                                         ${QUORVEL_WINE_RESOURCES_DIR})
set_tests_properties(windows.openaround PROPERTIES LABELS "wine;game" RUN_SERIAL TRUE)

# What does not run under Wine, and why.
function(quorvel_not_under_wine name reason)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${reason}")
    set_tests_properties(${name} PROPERTIES DISABLED TRUE LABELS "not-under-wine")
endfunction()
quorvel_not_under_wine(windows.skipped.wave-output
    "RulesSoundTest, ViewSoundTest, AudioEngineTest read OpenAL Soft's wave backend; Windows plays through XAudio2, tested by its voices")
quorvel_not_under_wine(windows.skipped.linux-processes
    "the end-to-end suites start the Linux game with fork/exec and XDG_DATA_HOME; tests/windows/game.sh drives the .exe")
quorvel_not_under_wine(windows.skipped.linux-folders
    "FoldersTest checks the XDG data folder and /proc/self/exe; the Windows folders have their own tests")
