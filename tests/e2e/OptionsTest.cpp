// Options changed through real input, kept across a restart; a resized window.
#include "support/Player.h"
#include "support/Screens.h"
#include "support/WaveOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using namespace Screens;

constexpr std::uint32_t seed = 99;

// The loudest sample OpenAL Soft's wave backend wrote, or -1 when the file holds no samples.
float loudestSample(const std::string& path) {
    const WaveOutput wave = readWaveOutput(path);
    return wave.samples.empty() ? -1.0f : wave.peak();
}

std::vector<unsigned char> bytesOf(const Settings& settings) {
    TempFolder folder;
    Settings copy = settings;
    copy.dataFolder = folder.withSlash();
    copy.saveSettings();
    std::ifstream file(copy.dataFilePath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The option rows' values as the model lays them out, compared with the screen.
void expectValuesShown(Player& player, const Image& image) {
    Gui::OptionsMenuView& options = player.model.app().optionsMenu;
    for (const Gui::Label* value :
         {&options.volumeValue, &options.cameraDragButtonValue, &options.thresholdValue,
          &options.sensitivityValue, &options.saturatedValue, &options.shrinkValue, &options.wireframeValue,
          &options.cameraModeValue, &options.colourblindValue}) {
        EXPECT_TRUE(player.shows(image, *value, TextColour::label));
    }
}

TEST(OptionsThrough, ChangedWithMouseAndKeysTheyAreStoredShownAfterARestartAndTheGameIsSilent) {
    TempFolder audio;
    const std::string loudRun = audio.withSlash() + "first.wav";
    const std::string quietRun = audio.withSlash() + "second.wav";
    const std::string conf = writeWaveConfig(audio, loudRun);
    Player player(seed, waveEnvironment(conf));
    ASSERT_TRUE(player.start());
    Application& model = player.model.app();
    Gui::OptionsMenuView& options = model.optionsMenu;

    player.clickWidget(model.mainMenu.optionsButton);
    model.showView(options);
    // Sound Volume with the mouse: a left click steps 100 forward, wrapping to 0.
    player.clickWidget(options.volumeButton);
    // Camera Drag Button with the keys: Down from the volume row, Left steps back from
    // "Both" to "Right Button".
    player.press("Down");
    player.press("Left");
    // Colourblind Mode with the mouse: a right click steps back from "Use Colours" to
    // "Use Symbols".
    player.clickWidget(options.colourblindButton, 3);
    // Show Saturated Indicators with its key, Tab.
    player.press("Tab");

    Settings& expected = *model.settings;
    expected.soundVolume = 0;
    expected.cameraDragButton = CameraDragButton::RightButton;
    expected.colourblindMode = ColourblindMode::UseSymbols;
    expected.hideSaturatedIndicators = false;
    options.layout();
    ASSERT_EQ(options.volumeValue.text, "0");
    ASSERT_EQ(options.cameraDragButtonValue.text, "Right Button");
    ASSERT_EQ(options.colourblindValue.text, "Use Symbols");
    ASSERT_EQ(options.saturatedValue.text, "Yes");
    const Image changed = player.look("changed");
    expectValuesShown(player, changed);

    // Every change is on disk at once (the save writer's moment), before the game closes;
    // closing writes the same.
    const std::vector<unsigned char> expectedBytes = bytesOf(expected);
    waitUntil([&] { return player.game.dataBin() == expectedBytes; }, std::chrono::seconds(10));
    EXPECT_EQ(player.game.dataBin(), expectedBytes);
    player.press("Escape");
    player.game.requestClose();
    ASSERT_EQ(player.game.waitForExit().value_or(-1), 0);
    EXPECT_EQ(player.game.dataBin(), bytesOf(expected));
    // The first run was heard: the hover and click sounds before the volume went to 0.
    EXPECT_GT(loudestSample(loudRun), 0.01f);

    // Started again: the options show the stored values, and nothing is heard through menus,
    // clicks and a reveal.
    writeWaveConfig(audio, quietRun);
    ASSERT_TRUE(player.start());
    model.showView(model.mainMenu);
    player.clickWidget(model.mainMenu.optionsButton);
    model.showView(options);
    const Image stored = player.look("stored");
    expectValuesShown(player, stored);
    player.pointAt(Player::centreOf(options.thresholdButton));
    player.pointAt(Player::centreOf(options.backButton));
    player.clickWidget(options.backButton);
    model.showView(model.mainMenu);
    player.startGame(0);
    ASSERT_GE(player.revealFirstBox(), 0);
    player.settle(30);
    player.game.requestClose();
    ASSERT_EQ(player.game.waitForExit().value_or(-1), 0);
    EXPECT_EQ(player.game.dataBin(), bytesOf(expected));
    EXPECT_EQ(loudestSample(quietRun), 0.0f) << "a sound was heard at volume 0";
}

TEST(OptionsThrough, AResizedWindowLaysTheCurrentScreenOutAgain) {
    Player player(seed);
    ASSERT_TRUE(player.start());
    Application& model = player.model.app();
    Gui::MainMenuView& menu = model.mainMenu;

    player.game.resize(900, 600);
    ASSERT_TRUE(waitUntil([&] { return player.game.windowSize() == std::array<int, 2>{900, 600}; }));
    player.model.resize(900, 600);
    const Image wide = player.look("wide-menu");
    ASSERT_EQ(wide.width, 900);
    ASSERT_EQ(wide.height, 600);
    for (const Gui::Label* label : {&menu.titleLabel, &menu.versionLabel}) {
        EXPECT_TRUE(player.shows(wide, *label, TextColour::label));
    }
    for (const Gui::Button* button :
         {&menu.playButton, &menu.recordsButton, &menu.optionsButton, &menu.exitButton}) {
        EXPECT_TRUE(player.shows(wide, *button, {TextColour::button, TextColour::selected}));
    }

    // In a game: the counters follow the corners; the boxes are still where the model says.
    player.startGame(0);
    ASSERT_GE(player.revealFirstBox(), 0);
    player.game.resize(500, 700);
    ASSERT_TRUE(waitUntil([&] { return player.game.windowSize() == std::array<int, 2>{500, 700}; }));
    player.model.resize(500, 700);
    model.playView.update(0.0);
    const Image tall = player.look("tall-game");
    ASSERT_EQ(tall.width, 500);
    EXPECT_TRUE(player.shows(tall, model.playView.bombsLabel, TextColour::label));
    EXPECT_TRUE(player.readClock(tall).has_value());
    const int bomb = player.reachableBomb();
    ASSERT_GE(bomb, 0);
    ASSERT_TRUE(player.revealBox(bomb));
    model.playView.update(0.0);
    const Image over = player.look("tall-over");
    EXPECT_TRUE(player.shows(over, model.playView.resultLabel, TextColour::label));
}

} // namespace
