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
# The name of the mutex the game holds while it runs; the installer and the uninstaller look
# for it (below) and leave a running game in place.
set(QUORVEL_RUNNING_MUTEX Ostrebind.Quorvel.Running)
target_compile_definitions(quorvel_core PRIVATE QUORVEL_RUNNING_MUTEX="${QUORVEL_RUNNING_MUTEX}")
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

# The manifest's assembly version and the resource's version numbers are the project's version.
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/quorvel.manifest.in ${CMAKE_BINARY_DIR}/quorvel.manifest @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/windows/quorvel.rc.in ${CMAKE_BINARY_DIR}/quorvel.rc @ONLY)
set_property(SOURCE ${CMAKE_BINARY_DIR}/quorvel.rc APPEND PROPERTY OBJECT_DEPENDS
             ${QUORVEL_WINDOWS_ICON} ${CMAKE_BINARY_DIR}/quorvel.manifest)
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
# The game holds a mutex named QUORVEL_RUNNING_MUTEX while it runs, in its session's namespace
# and in the global one (another user's session). QuorvelRefuseWhileRunning stops the installer
# or the uninstaller before it touches anything when either exists (one this user may not
# open, ERROR_ACCESS_DENIED, exists too), or when the quorvel.exe it would replace or remove
# cannot be opened for writing because it runs (ERROR_SHARING_VIOLATION: a game of a version
# without the mutex); it says why and ends with exit code 2, also silent.
set(QUORVEL_NSIS_DEFINES [=[
  Target amd64-unicode
  InstallDirRegKey HKLM "Software\Ostrebind\Quorvel" ""
  !macro QuorvelLookForMutex NAME
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${NAME}") p .R9 ?e'
    Pop $R8
    IntPtrCmp $R9 0 +3 0 0
      System::Call 'kernel32::CloseHandle(p R9)'
      StrCpy $R7 1
    StrCmp $R8 5 0 +2
      StrCpy $R7 1
  !macroend
  !macro QuorvelLookForUse EXE
    IfFileExists "${EXE}" 0 +8
    System::Call 'kernel32::CreateFileW(w "${EXE}", i 0x40000000, i 0, p 0, i 3, i 0x80, p 0) p .R9 ?e'
    Pop $R8
    IntPtrCmp $R9 -1 +3 0 0
      System::Call 'kernel32::CloseHandle(p R9)'
      Goto +3
    StrCmp $R8 32 0 +2
      StrCpy $R7 1
  !macroend
  !macro QuorvelRefuseWhileRunning EXE AGAIN
    StrCpy $R7 0
    !insertmacro QuorvelLookForMutex "@QUORVEL_RUNNING_MUTEX@"
    !insertmacro QuorvelLookForMutex "Global\@QUORVEL_RUNNING_MUTEX@"
    !insertmacro QuorvelLookForUse "${EXE}"
    StrCmp $R7 1 0 +6
      DetailPrint "Quorvel is running: close the game, then ${AGAIN}."
      MessageBox MB_OK|MB_ICONSTOP "Quorvel is running: close the game, then ${AGAIN}." /SD IDOK
      RMDir $INSTDIR
      SetErrorLevel 2
      Abort
  !macroend]=])
string(CONFIGURE "${QUORVEL_NSIS_DEFINES}" CPACK_NSIS_DEFINES @ONLY)
# One install at a time, wherever the new one goes: the install before it is removed by its
# own uninstaller, run in place (so it cannot delete itself), and then that uninstaller and
# its emptied folder go too. An uninstaller left behind would later remove this install's
# Start-menu entry and its Apps & Features key. No question is asked: the installer always
# replaces the install before it, unless the game runs. An uninstaller of an older version
# may report success and leave a running quorvel.exe behind: the install stops there too.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [=[
  !insertmacro QuorvelRefuseWhileRunning "$INSTDIR\quorvel.exe" "run the installer again"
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
  !insertmacro QuorvelRefuseWhileRunning "$3\quorvel.exe" "run the installer again"
  DetailPrint "Removing the install in $3"
  ClearErrors
  ExecWait '"$0" /S _?=$3' $1
  IfErrors +2
  StrCmp $1 "0" +4
    MessageBox MB_OK|MB_ICONSTOP "The install in $3 could not be removed." /SD IDOK
    SetErrorLevel 2
    Abort
  IfFileExists "$3\quorvel.exe" 0 +5
    DetailPrint "$3\quorvel.exe could not be removed: close the game, then run the installer again."
    MessageBox MB_OK|MB_ICONSTOP "$3\quorvel.exe could not be removed: close the game, then run the installer again." /SD IDOK
    SetErrorLevel 2
    Abort
  Delete $0
  RMDir $3
  quorvelNoEarlierInstall:
]=])
# The uninstaller removes nothing while the game runs. quorvel.exe goes first: a running
# program cannot be deleted (Windows and Wine both refuse), so a game started after the look
# for the mutex also stops the uninstall before anything is gone, and no install is ever left
# with its game but without its uninstaller.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  !insertmacro QuorvelRefuseWhileRunning "$INSTDIR\quorvel.exe" "run the uninstaller again"
  Delete "$INSTDIR\quorvel.exe"
  IfFileExists "$INSTDIR\quorvel.exe" 0 +5
    DetailPrint "$INSTDIR\quorvel.exe is in use: close the game, then run the uninstaller again."
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR\quorvel.exe is in use: close the game, then run the uninstaller again." /SD IDOK
    SetErrorLevel 2
    Abort
]=])
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
