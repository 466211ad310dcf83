# The Windows build, cross-compiled with MinGW-w64 (cmake/MinGW-w64.cmake). GLFW, Ogg and
# Vorbis are static libraries built from Debian's sources by scripts/windows-deps.sh into
# QUORVEL_WINDOWS_PREFIX. The media come from the Linux build's generator: its Resources
# folder and icon are taken unchanged from QUORVEL_HOST_BUILD_DIR. Audio goes through XAudio2,
# which comes with Windows.
set(QUORVEL_HOST_BUILD_DIR "" CACHE PATH "Linux build folder whose media generator made Resources/ and the icon")
if(NOT EXISTS "${QUORVEL_HOST_BUILD_DIR}/Resources/textures.tga" OR NOT EXISTS "${QUORVEL_HOST_BUILD_DIR}/quorvel.ico")
    message(FATAL_ERROR "QUORVEL_HOST_BUILD_DIR must name a Linux build with its media made "
                        "(cmake --build <dir> --target resources)")
endif()

find_package(glfw3 3.3 REQUIRED CONFIG)
find_package(Vorbis REQUIRED CONFIG)

# Debug information that Wine's and Windows' debuggers read; one executable without
# MinGW's runtime DLLs beside it.
add_compile_options(-gdwarf-4)
add_link_options(-static)

quorvel_core(windows)
target_compile_definitions(quorvel_core PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
find_package(Threads REQUIRED)
target_link_libraries(quorvel_core PUBLIC glfw glu32 opengl32 Vorbis::vorbisfile shell32 ole32 Threads::Threads)

set(QUORVEL_RESOURCES_DIR ${CMAKE_BINARY_DIR}/Resources)
set(QUORVEL_WINDOWS_ICON ${CMAKE_BINARY_DIR}/quorvel.ico)
file(GLOB QUORVEL_HOST_MEDIA CONFIGURE_DEPENDS ${QUORVEL_HOST_BUILD_DIR}/Resources/*)
add_custom_command(
    OUTPUT ${QUORVEL_RESOURCES_DIR}/textures.tga ${QUORVEL_WINDOWS_ICON}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUORVEL_HOST_BUILD_DIR}/Resources ${QUORVEL_RESOURCES_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${QUORVEL_HOST_BUILD_DIR}/quorvel.ico ${QUORVEL_WINDOWS_ICON}
    DEPENDS ${QUORVEL_HOST_MEDIA} ${QUORVEL_HOST_BUILD_DIR}/quorvel.ico
    COMMENT "Taking the game's media from the Linux build"
    VERBATIM)
add_custom_target(resources ALL DEPENDS ${QUORVEL_RESOURCES_DIR}/textures.tga ${QUORVEL_WINDOWS_ICON})

configure_file(${CMAKE_SOURCE_DIR}/dist/windows/quorvel.rc.in ${CMAKE_BINARY_DIR}/quorvel.rc @ONLY)
set_property(SOURCE ${CMAKE_BINARY_DIR}/quorvel.rc APPEND PROPERTY OBJECT_DEPENDS
             ${QUORVEL_WINDOWS_ICON} ${CMAKE_SOURCE_DIR}/dist/windows/quorvel.manifest)
add_executable(quorvel WIN32 src/app/main.cpp ${CMAKE_BINARY_DIR}/quorvel.rc)
target_link_libraries(quorvel PRIVATE quorvel_core)
set_target_properties(quorvel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(quorvel resources)

if(QUORVEL_TESTS)
    # ctest starts the Windows test programs through Wine.
    set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "Runs the Windows test programs")
    enable_testing()
    add_subdirectory(tests)
endif()

# The zip and the installer hold the game, its Resources folder and a readme, side by side.
install(TARGETS quorvel RUNTIME DESTINATION .)
install(DIRECTORY ${QUORVEL_RESOURCES_DIR}/ DESTINATION Resources)
install(FILES ${CMAKE_SOURCE_DIR}/dist/windows/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Quorvel)
set(CPACK_PACKAGE_VENDOR Ostrebind)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mine-finding in a cube of boxes, in 3D")
set(CPACK_PACKAGE_FILE_NAME Quorvel-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorvel)
set(CPACK_PACKAGE_EXECUTABLES quorvel Quorvel)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/dist/windows/README.txt)
set(CPACK_NSIS_PACKAGE_NAME Quorvel)
set(CPACK_NSIS_DISPLAY_NAME Quorvel)
set(CPACK_NSIS_MUI_ICON ${QUORVEL_WINDOWS_ICON})
set(CPACK_NSIS_MUI_UNIICON ${QUORVEL_WINDOWS_ICON})
set(CPACK_NSIS_INSTALLED_ICON_NAME quorvel.exe)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN quorvel.exe)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The values below reach the installer script as written here.
set(CPACK_VERBATIM_VARIABLES ON)
# One registry key for every version: Apps & Features and the remembered folder.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quorvel)
# A 64-bit installer for the 64-bit game (it also runs where only 64-bit Wine is installed).
# It offers the folder of the install before it (which every install writes under
# Software\Ostrebind\Quorvel), so an upgrade lands where the game already is; /D overrides it.
set(CPACK_NSIS_DEFINES [=[
  Target amd64-unicode
  InstallDirRegKey HKLM "Software\Ostrebind\Quorvel" ""]=])
# One install at a time, wherever the new one goes: the install before it is removed by its
# own uninstaller, run in place (so it cannot delete itself), and then that uninstaller and
# its emptied folder go too. An uninstaller left behind would later remove this install's
# Start-menu entry and its Apps & Features key. No question is asked: the installer always
# replaces the install before it.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [=[
  ReadRegStr $0 HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel" "UninstallString"
  StrCmp $0 "" quorvelNoEarlierInstall
  StrCpy $1 $0 1 0
  StrCmp $1 '"' 0 +2
    StrCpy $0 $0 "" 1
  StrCpy $1 $0 1 -1
  StrCmp $1 '"' 0 +2
    StrCpy $0 $0 -1
  StrLen $2 "\Uninstall.exe"
  StrCpy $3 $0 -$2
  IfFileExists $0 0 quorvelNoEarlierInstall
  DetailPrint "Removing the install in $3"
  ClearErrors
  ExecWait '"$0" /S _?=$3' $1
  IfErrors +2
  StrCmp $1 "0" +3
    MessageBox MB_OK|MB_ICONSTOP "The install in $3 could not be removed." /SD IDOK
    Abort
  Delete $0
  RMDir $3
  quorvelNoEarlierInstall:
]=])
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
