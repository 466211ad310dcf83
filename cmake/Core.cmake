# The game's code but its entry point, in one library (quorvel_core), so that the game, the tests
# and the benchmarks run the same code. The folders of src/ that every build takes hold the
# game itself; src/platform/ holds the seams they use (headers only), and each build takes
# exactly the platform subfolders listed for it below. A port is a new subfolder and a list.
set(QUORVEL_GAME_FOLDERS app board gui resources scene)

# common: over the seams themselves, for every platform (a file's whole contents).
# posix: files, the end of the game asked from outside (signals), standard output.
# linux: the XDG data folder and the executable's own folder.
# openal: the audio engine on OpenAL (OpenAL Soft on Linux, WebAudio in a page).
# desktop: a game in a window of its own, with its own loop, whose files the disk keeps.
# windows: Windows' files, folders, session end, console, XAudio2 and UTF-16 text.
# web: the page's entry point and script, its folders and the browser's storage.
set(QUORVEL_PLATFORM_linux common posix linux openal desktop)
set(QUORVEL_PLATFORM_windows common windows desktop)
set(QUORVEL_PLATFORM_web common posix openal web)

# Defines quorvel_core for platform (linux, windows or web); the caller links it to the
# platform's libraries.
function(quorvel_core platform)
    set(sources)
    foreach(folder ${QUORVEL_GAME_FOLDERS})
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    # The entry point goes into each executable of the game instead.
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
    foreach(folder ${QUORVEL_PLATFORM_${platform}})
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/${folder}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    add_library(quorvel_core STATIC ${sources})
    target_include_directories(quorvel_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_features(quorvel_core PUBLIC cxx_std_20)
    # The version --version prints and the main menu shows.
    target_compile_definitions(quorvel_core PRIVATE QUORVEL_VERSION="${PROJECT_VERSION}")
    target_link_libraries(quorvel_core PRIVATE quorvel_warnings)
endfunction()
