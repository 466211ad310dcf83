# The browser build, compiled with Debian's emscripten (cmake/presets: the web preset). Ogg
# and Vorbis are static libraries built from Debian's sources by scripts/web-deps.sh into the
# prefix on CMAKE_FIND_ROOT_PATH; GLFW and OpenAL come with emscripten, the fixed-function GL
# is the page's own (src/platform/web). The media come from the Linux build's generator,
# taken unchanged from QUORVEL_HOST_BUILD_DIR and packed into the page's data file. The site
# (our own page, the game's script, its WebAssembly, its data, the icons, the manifest and the
# service worker) goes to QUORVEL_WEB_SITE_DIR, and the zip of it beside that folder.
set(QUORVEL_HOST_BUILD_DIR "" CACHE PATH "Linux build folder whose media generator made Resources/ and the icon")
set(QUORVEL_WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Folder the site is built into")
set(QUORVEL_HOST_ICON ${QUORVEL_HOST_BUILD_DIR}/com.ostrebind.Quorvel.png)
if(NOT EXISTS "${QUORVEL_HOST_BUILD_DIR}/Resources/textures.tga" OR NOT EXISTS "${QUORVEL_HOST_ICON}")
    message(FATAL_ERROR "QUORVEL_HOST_BUILD_DIR must name a Linux build with its media made "
                        "(cmake --build <dir> --target resources)")
endif()

find_package(Vorbis REQUIRED CONFIG)

quorvel_core(web)
target_link_libraries(quorvel_core PUBLIC Vorbis::vorbisfile)
# GLFW 3 on the canvas, the game's immediate-mode GL on WebGL through the page's own layer
# (src/platform/web/GlWeb.cpp) and OpenAL on WebAudio. The page keeps the data folder in
# IndexedDB with its own code (GameMainWeb.js).
target_link_options(quorvel_core PUBLIC -sUSE_GLFW=3 -lopenal -sALLOW_MEMORY_GROWTH=1)

set(QUORVEL_RESOURCES_DIR ${CMAKE_BINARY_DIR}/Resources)
file(GLOB QUORVEL_HOST_MEDIA CONFIGURE_DEPENDS ${QUORVEL_HOST_BUILD_DIR}/Resources/*)
add_custom_command(
    OUTPUT ${QUORVEL_RESOURCES_DIR}/textures.tga
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUORVEL_HOST_BUILD_DIR}/Resources ${QUORVEL_RESOURCES_DIR}
    DEPENDS ${QUORVEL_HOST_MEDIA}
    COMMENT "Taking the game's media from the Linux build"
    VERBATIM)
add_custom_target(resources ALL DEPENDS ${QUORVEL_RESOURCES_DIR}/textures.tga)

find_program(QUORVEL_CONVERT convert REQUIRED)
find_program(QUORVEL_NODE node REQUIRED)

# A page of the game in folder: <name>.js, .wasm and .data (the media at /Resources/ in the
# page's file system, LZ4-compressed inside the package, which hosts rarely compress), and
# the page's own files from dist/web: index.html loading page.js, which loads <name>.js; the
# manifest, the service worker, and the icons as compressed PNGs made from the generator's
# icon. settings is a JavaScript object of the page's settings over its defaults ({} for
# the site). The last step names the worker's cache for every file in the folder.
function(quorvel_page target folder settings)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder}
                          LINK_DEPENDS "${QUORVEL_HOST_MEDIA}")
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${QUORVEL_RESOURCES_DIR}@/Resources" -sLZ4=1
                        "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/GameMainWeb.js")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/GameMainWeb.js)
    add_dependencies(${target} resources)
    set(QUORVEL_PAGE_SCRIPT ${target}.js)
    set(QUORVEL_PAGE_SETTINGS "${settings}")
    configure_file(${CMAKE_SOURCE_DIR}/dist/web/index.html ${folder}/index.html @ONLY)
    configure_file(${CMAKE_SOURCE_DIR}/dist/web/page.js ${folder}/page.js COPYONLY)
    configure_file(${CMAKE_SOURCE_DIR}/dist/web/quorvel.webmanifest ${folder}/quorvel.webmanifest COPYONLY)
    # ImageMagick, without the dates it would stamp into each file (the cache name follows
    # the files' bytes).
    set(icons ${folder}/quorvel.png ${folder}/quorvel-192.png ${folder}/quorvel-512.png)
    set(png -strip -define png:exclude-chunks=date,time -define png:compression-level=9)
    add_custom_command(
        OUTPUT ${icons}
        COMMAND ${QUORVEL_CONVERT} ${QUORVEL_HOST_ICON} -resize 64x64 ${png} ${folder}/quorvel.png
        COMMAND ${QUORVEL_CONVERT} ${QUORVEL_HOST_ICON} -resize 192x192 ${png} ${folder}/quorvel-192.png
        COMMAND ${QUORVEL_CONVERT} ${QUORVEL_HOST_ICON} -resize 512x512 ${png} ${folder}/quorvel-512.png
        DEPENDS ${QUORVEL_HOST_ICON}
        COMMENT "Compressing the icons of ${target}'s page"
        VERBATIM)
    add_custom_command(
        OUTPUT ${folder}/sw.js
        COMMAND ${QUORVEL_NODE} ${CMAKE_SOURCE_DIR}/scripts/web-stamp.mjs ${folder}
                ${CMAKE_SOURCE_DIR}/dist/web/sw.js
        DEPENDS ${target} ${icons} ${CMAKE_SOURCE_DIR}/dist/web/sw.js ${CMAKE_SOURCE_DIR}/scripts/web-stamp.mjs
                ${folder}/index.html ${folder}/page.js ${folder}/quorvel.webmanifest
        COMMENT "Naming the cache of ${target}'s page for its files"
        VERBATIM)
    add_custom_target(${target}_page ALL DEPENDS ${folder}/sw.js)
endfunction()

add_executable(quorvel src/app/main.cpp)
target_link_libraries(quorvel PRIVATE quorvel_core quorvel_warnings)
quorvel_page(quorvel ${QUORVEL_WEB_SITE_DIR} "{}")

# The zip holds the site in one folder named like the Windows zip.
get_filename_component(QUORVEL_WEB_OUTPUT_DIR ${QUORVEL_WEB_SITE_DIR} DIRECTORY)
set(QUORVEL_WEB_PACKAGE Quorvel-${PROJECT_VERSION}-web)
set(QUORVEL_WEB_ZIP ${QUORVEL_WEB_OUTPUT_DIR}/${QUORVEL_WEB_PACKAGE}.zip)
set(QUORVEL_WEB_STAGE ${CMAKE_BINARY_DIR}/zip)
add_custom_command(
    OUTPUT ${QUORVEL_WEB_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUORVEL_WEB_STAGE} ${QUORVEL_WEB_ZIP}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUORVEL_WEB_SITE_DIR} ${QUORVEL_WEB_STAGE}/${QUORVEL_WEB_PACKAGE}
    COMMAND ${CMAKE_COMMAND} -E chdir ${QUORVEL_WEB_STAGE} ${CMAKE_COMMAND} -E tar cf ${QUORVEL_WEB_ZIP}
            --format=zip ${QUORVEL_WEB_PACKAGE}
    DEPENDS quorvel ${QUORVEL_WEB_SITE_DIR}/sw.js
    COMMENT "Packing ${QUORVEL_WEB_PACKAGE}.zip"
    VERBATIM)
add_custom_target(web_zip ALL DEPENDS ${QUORVEL_WEB_ZIP})

if(QUORVEL_TESTS)
    enable_testing()
    add_subdirectory(tests)
endif()
