# The browser build, compiled with Debian's emscripten (cmake/presets: the web preset). Ogg
# and Vorbis are static libraries built from Debian's sources by scripts/web-deps.sh into the
# prefix on CMAKE_FIND_ROOT_PATH; GLFW and OpenAL come with emscripten, the fixed-function GL
# is the page's own (src/platform/web). The media come from the Linux build's generator,
# taken unchanged from QUORVEL_HOST_BUILD_DIR and packed into the page's data file. The site
# (our own page, the game's script, its WebAssembly, its media, the icons, the manifest, the
# service worker and the manifest's screenshots) goes to QUORVEL_WEB_SITE_DIR, and the zip of it beside that folder.
set(QUORVEL_HOST_BUILD_DIR "" CACHE PATH "Linux build folder whose media generator made Resources/ and the icon")
set(QUORVEL_WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Folder the site is built into")
set(QUORVEL_HOST_ICON ${QUORVEL_HOST_BUILD_DIR}/icons/512.png)
if(NOT EXISTS "${QUORVEL_HOST_BUILD_DIR}/Resources/textures.tga" OR NOT EXISTS "${QUORVEL_HOST_ICON}")
    message(FATAL_ERROR "QUORVEL_HOST_BUILD_DIR must name a Linux build with its media made "
                        "(cmake --build <dir> --target resources)")
endif()

find_package(Vorbis REQUIRED CONFIG)

quorvel_core(web)
target_link_libraries(quorvel_core PUBLIC Vorbis::vorbisfile)
# GLFW 3 on the canvas, the game's immediate-mode GL on WebGL through the page's own layer
# (src/platform/web/GlWeb.cpp) and OpenAL on WebAudio. The page keeps the data folder in
# IndexedDB with its own code (src/platform/web/page/DataStore.js).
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

find_program(QUORVEL_NODE node REQUIRED)

find_program(QUORVEL_TERSER terser REQUIRED)
find_program(QUORVEL_ZOPFLIPNG zopflipng REQUIRED)
set(QUORVEL_HOST_ICONS ${QUORVEL_HOST_BUILD_DIR}/icons)

# The media as the page downloads them: one gzip file of every file of Resources/ (the page
# unpacks it into /Resources/ of its file system, GameModulePre.js), a third of the size of
# emscripten's LZ4 package, which hosts rarely compress further.
set(QUORVEL_WEB_MEDIA ${CMAKE_BINARY_DIR}/quorvel.data)
add_custom_command(
    OUTPUT ${QUORVEL_WEB_MEDIA}
    COMMAND ${QUORVEL_NODE} ${CMAKE_SOURCE_DIR}/scripts/web-media.mjs ${QUORVEL_RESOURCES_DIR} ${QUORVEL_WEB_MEDIA}
    DEPENDS resources ${QUORVEL_HOST_MEDIA} ${CMAKE_SOURCE_DIR}/scripts/web-media.mjs
    COMMENT "Packing the game's media for the page"
    VERBATIM)
add_custom_target(web_media DEPENDS ${QUORVEL_WEB_MEDIA})

# The icons the page and its manifest name, painted by the generator at their sizes and
# compressed losslessly with zopflipng: the favicon (64), the app icons (192, 512) and the
# maskable one for launchers that cut their own shape (512).
set(QUORVEL_WEB_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(QUORVEL_WEB_ICONS quorvel.png:64 quorvel-192.png:192 quorvel-512.png:512 quorvel-maskable-512.png:maskable-512)
set(QUORVEL_WEB_ICON_FILES)
foreach(icon ${QUORVEL_WEB_ICONS})
    string(REPLACE ":" ";" icon ${icon})
    list(GET icon 0 name)
    list(GET icon 1 painted)
    add_custom_command(
        OUTPUT ${QUORVEL_WEB_ICON_DIR}/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_WEB_ICON_DIR}
        COMMAND ${QUORVEL_ZOPFLIPNG} -y ${QUORVEL_HOST_ICONS}/${painted}.png ${QUORVEL_WEB_ICON_DIR}/${name}
        DEPENDS ${QUORVEL_HOST_ICONS}/${painted}.png
        COMMENT "Compressing the page's icon ${name}"
        VERBATIM)
    list(APPEND QUORVEL_WEB_ICON_FILES ${QUORVEL_WEB_ICON_DIR}/${name})
endforeach()
add_custom_target(web_icons DEPENDS ${QUORVEL_WEB_ICON_FILES})

# A page of the game in folder: <name>.js and .wasm, the media (quorvel.data, above), and
# the page's own files: index.html (from dist/web) loading page.js, which loads <name>.js;
# the manifest, the service worker and the icons. page.js is the page's parts from
# src/platform/web/page/ joined in one function, in QUORVEL_PAGE_PARTS's order, and minified
# as the glue is. emscripten's glue is minified further with
# terser (names inside functions, dead code; the globals the page and its tests reach stay).
# settings is a JavaScript object of the page's settings over its defaults ({} for the
# site). The last step names the worker's cache for every file in the folder (not the
# screenshots in its subfolder, which only the install dialog shows).
# The page's facts (facts.js: option defaults, the Camera Drag Button values, the controls'
# browser key codes, the storage wait, the names of data.bin and the resources folder, the
# values of the game's answers to the page), written from the game's own definitions by
# tools/PageFacts.cpp, built here and run under node; page.js begins with them.
add_executable(quorvel_page_facts tools/PageFacts.cpp)
target_link_libraries(quorvel_page_facts PRIVATE quorvel_core quorvel_warnings)
target_link_options(quorvel_page_facts PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1)
set_target_properties(quorvel_page_facts PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(QUORVEL_PAGE_FACTS ${CMAKE_BINARY_DIR}/facts.js)
add_custom_command(
    OUTPUT ${QUORVEL_PAGE_FACTS}
    COMMAND ${QUORVEL_NODE} ${CMAKE_BINARY_DIR}/tools/quorvel_page_facts.js > ${QUORVEL_PAGE_FACTS}
    DEPENDS quorvel_page_facts
    COMMENT "Writing the page's facts"
    VERBATIM)
add_custom_target(page_facts DEPENDS ${QUORVEL_PAGE_FACTS})

set(QUORVEL_PAGE_PARTS)
foreach(part Loading LostPicture GameModule CanvasFitting ServiceWorker Mouse PageChoices Touch Controls)
    list(APPEND QUORVEL_PAGE_PARTS ${CMAKE_SOURCE_DIR}/src/platform/web/page/${part}.js)
endforeach()
function(quorvel_page target folder settings)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
    # The game's script begins with the page's facts too (the store's storage wait and data.bin's
    # name, the media's folder).
    set(pre ${QUORVEL_PAGE_FACTS} ${CMAKE_SOURCE_DIR}/src/platform/web/GameModulePre.js
            ${CMAKE_SOURCE_DIR}/src/platform/web/page/DataStore.js)
    target_link_options(${target} PRIVATE -sFORCE_FILESYSTEM=1)
    foreach(file ${pre})
        target_link_options(${target} PRIVATE "SHELL:--pre-js ${file}")
    endforeach()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${pre})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
                ${QUORVEL_TERSER} ${folder}/${target}.js --compress --mangle -o ${folder}/${target}.js
        COMMENT "Minifying ${target}.js"
        VERBATIM)
    add_dependencies(${target} resources web_media web_icons page_facts)
    set(QUORVEL_PAGE_SCRIPT ${target}.js)
    set(QUORVEL_PAGE_SETTINGS "${settings}")
    configure_file(${CMAKE_SOURCE_DIR}/dist/web/index.html ${folder}/index.html @ONLY)
    add_custom_command(
        OUTPUT ${folder}/page.js
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${folder}/page.js -DFACTS=${QUORVEL_PAGE_FACTS}
                "-DPARTS=${QUORVEL_PAGE_PARTS}"
                -P ${CMAKE_SOURCE_DIR}/cmake/PageScript.cmake
        COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
                ${QUORVEL_TERSER} ${folder}/page.js --compress --mangle -o ${folder}/page.js
        DEPENDS ${QUORVEL_PAGE_FACTS} ${QUORVEL_PAGE_PARTS} ${CMAKE_SOURCE_DIR}/cmake/PageScript.cmake
        COMMENT "Joining and minifying the page's script of ${target}"
        VERBATIM)
    configure_file(${CMAKE_SOURCE_DIR}/dist/web/quorvel.webmanifest ${folder}/quorvel.webmanifest COPYONLY)
    set(copies ${folder}/quorvel.data)
    foreach(icon ${QUORVEL_WEB_ICON_FILES})
        get_filename_component(name ${icon} NAME)
        list(APPEND copies ${folder}/${name})
    endforeach()
    add_custom_command(
        OUTPUT ${copies}
        COMMAND ${CMAKE_COMMAND} -E copy ${QUORVEL_WEB_MEDIA} ${QUORVEL_WEB_ICON_FILES} ${folder}
        DEPENDS ${QUORVEL_WEB_MEDIA} ${QUORVEL_WEB_ICON_FILES}
        COMMENT "Copying the media and icons of ${target}'s page"
        VERBATIM)
    add_custom_command(
        OUTPUT ${folder}/sw.js
        COMMAND ${QUORVEL_NODE} ${CMAKE_SOURCE_DIR}/scripts/web-stamp.mjs ${folder}
                ${CMAKE_SOURCE_DIR}/dist/web/sw.js
        DEPENDS ${target} ${copies} ${CMAKE_SOURCE_DIR}/dist/web/sw.js ${CMAKE_SOURCE_DIR}/scripts/web-stamp.mjs
                ${folder}/index.html ${folder}/page.js ${folder}/quorvel.webmanifest
        COMMENT "Naming the cache of ${target}'s page for its files"
        VERBATIM)
    add_custom_target(${target}_page ALL DEPENDS ${folder}/sw.js)
endfunction()

add_executable(quorvel src/app/main.cpp)
target_link_libraries(quorvel PRIVATE quorvel_core quorvel_warnings)
quorvel_page(quorvel ${QUORVEL_WEB_SITE_DIR} "{}")

# The manifest's screenshots of the real game, narrow (a phone upright, with the page's
# controls) and wide (a desktop window), taken by headless Chromium from the built site
# (puppeteer-core from tests/web, as the browser tests use it). They sit in the site's
# screenshots/ folder: served, never cached by the worker.
set(QUORVEL_WEB_SCREENSHOTS ${QUORVEL_WEB_SITE_DIR}/screenshots/narrow.png ${QUORVEL_WEB_SITE_DIR}/screenshots/wide.png)
add_custom_command(
    OUTPUT ${QUORVEL_WEB_SCREENSHOTS}
    COMMAND ${QUORVEL_NODE} ${CMAKE_SOURCE_DIR}/tests/web/support/screenshots.mjs ${QUORVEL_WEB_SITE_DIR}
    DEPENDS quorvel_page ${QUORVEL_WEB_SITE_DIR}/sw.js ${CMAKE_SOURCE_DIR}/tests/web/support/screenshots.mjs
    COMMENT "Taking the manifest's screenshots of the game"
    VERBATIM)
add_custom_target(web_screenshots ALL DEPENDS ${QUORVEL_WEB_SCREENSHOTS})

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
    DEPENDS quorvel ${QUORVEL_WEB_SITE_DIR}/sw.js ${QUORVEL_WEB_SCREENSHOTS}
    COMMENT "Packing ${QUORVEL_WEB_PACKAGE}.zip"
    VERBATIM)
add_custom_target(web_zip ALL DEPENDS ${QUORVEL_WEB_ZIP})

if(QUORVEL_TESTS)
    enable_testing()
    add_subdirectory(tests)
endif()
