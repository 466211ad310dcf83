# The OpenGL-free tests of the game's logic, which the Windows build runs under Wine and the
# browser build under node, on the machine's real files. Each build adds the tests of its own
# platform files.
set(QUORVEL_LOGIC_TESTS
    board/BoardTest.cpp board/BoxAppearanceTest.cpp board/RulesTest.cpp board/OpenAroundTest.cpp
    gui/TimeFormatTest.cpp
    resources/TgaImageTest.cpp resources/MediaTest.cpp
    app/SettingsTest.cpp app/DataFileTest.cpp)
