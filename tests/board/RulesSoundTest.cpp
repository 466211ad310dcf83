/*
 * Checks, case by case, whether one board action sends a chosen set of sounds to the wave output.
 * A row of the table at the end pairs a scenario with the clips to load and the expected result;
 * the test passes it to listen in a child process, which prepares the game, performs the action,
 * measures the file's peak and hands the verdict back as an exit code. The parent sees nothing of
 * the child but that code, so each outcome has its own number. Scenario functions share state
 * through the game and, for the opening scenes, through openingNumber.
 */
#include "board/Board.h"

#include "platform/AudioEngine.h"
#include "support/RulesOpening.h"
#include "support/TempFolder.h"
#include "support/WaveOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Which sounds an action plays, heard in OpenAL Soft's wave output. OpenAL Soft reads its
// configuration once per process, so each case runs in a fresh copy of the test program
// (gtest's "threadsafe" death-test style re-executes it for the statement). Everything is
// silent while the scenario is prepared; for the final action only the sounds under test
// get their clips back, and the output tells whether anything played.

namespace {

// The highest absolute sample of the wave output, or -1 when the file is missing or has no
// data.
float wavePeak(const std::string& path) {
    const WaveOutput wave = readWaveOutput(path);
    return wave.hasData ? wave.peak() : -1.0f;
}

// Waits until the device has mixed `seconds` more of output into the file (the wave backend
// runs in real time), so that a sound started before the call is in it.
void waitForOutput(const std::string& path, double seconds) {
    // A size that cannot be read counts as 0 bytes, so a file not yet created is waited for like
    // an empty one.
    const auto bytesNow = [&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        return error ? 0 : static_cast<std::uintmax_t>(size);
    };
    // The target is relative to the present size: 0.05 seconds asks for about 17640 more bytes,
    // 0.3 for about 105840.
    const std::uintmax_t target = bytesNow() + static_cast<std::uintmax_t>(seconds * 44100 * 2 * 4);
    // Running out of time is not reported here; the caller goes on with whatever the file holds,
    // and if that is no data, listen returns noOutput.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bytesNow() < target && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Every slot first gets a fresh, empty clip, so an empty list silences the whole game and a second
// call undoes the first. A name that matches no entry of soundNames is passed over without an
// error.
void setClips(RulesGame& game, const std::vector<std::string>& audible) {
    Resources& media = game.app->resources;
    for (std::size_t i = 0; i < media.sounds.size(); ++i) {
        media.sounds[i] = std::make_unique<AudioClip>();
        for (const std::string& name : audible) {
            if (name == media.soundNames[i]) {
                media.sounds[i]->load(game.settings.resourcesFolder + name + ".ogg");
            }
        }
    }
}

// The scenarios: each prepares a game and returns the final action.
using Action = void (*)(RulesGame&);
// Both steps are plain function pointers, so their lambdas cannot capture; what prepare finds out
// for act has to live in the game or at namespace scope.
struct Scenario {
    const char* name;
    void (*prepare)(RulesGame&);
    Action act;
};

// At least one box must still be closed, since front() on an empty list is undefined. The box may
// or may not be a bomb.
int firstUnrevealed(RulesGame& game) {
    return game.indicesWhere(&Box::revealed, false).front();
}
int firstBomb(RulesGame& game) {
    return game.indicesWhere(&Box::bomb).front();
}

void markAllBombsButTheLast(RulesGame& game) {
    const std::vector<int> bombs = game.indicesWhere(&Box::bomb);
    // Comparing i + 1 with the size keeps the unsigned arithmetic from wrapping when there are no
    // bombs. With 10 bombs, entries 0 to 8 are marked and entry 9 is left for the final action.
    for (std::size_t i = 0; i + 1 < bombs.size(); ++i) {
        game.markAt(bombs[i]);
    }
}

const Scenario lastMarkWins{"LastMarkWins",
                            [](RulesGame& game) {
                                game.revealAt(0);
                                game.revealAllSafeBoxes();
                                markAllBombsButTheLast(game);
                            },
                            [](RulesGame& game) { game.markAt(game.indicesWhere(&Box::bomb).back()); }};
const Scenario markOne{"Mark", [](RulesGame& game) { game.revealAt(0); },
                       [](RulesGame& game) { game.markAt(firstUnrevealed(game)); }};
// The same call that set the mark takes it off again; the marked box is looked up because act
// receives only the game.
const Scenario unmarkOne{"Unmark",
                         [](RulesGame& game) {
                             game.revealAt(0);
                             game.markAt(firstUnrevealed(game));
                         },
                         [](RulesGame& game) { game.markAt(game.indicesWhere(&Box::marked).front()); }};
const Scenario revealMarked{"RevealMarked",
                            [](RulesGame& game) {
                                game.revealAt(0);
                                game.markAt(firstUnrevealed(game));
                            },
                            [](RulesGame& game) { game.revealAt(game.indicesWhere(&Box::marked).front()); }};
const Scenario plainReveal{"Reveal", [](RulesGame& game) { game.revealAt(0); },
                           [](RulesGame& game) { game.revealAt(game.safeUnrevealed().front()); }};
// All bombs are marked before the safe boxes are opened, so the last safe box is all that is
// missing. The list is fetched anew on each pass because every reveal changes it.
const Scenario winningReveal{"WinningReveal",
                             [](RulesGame& game) {
                                 game.revealAt(0);
                                 markAllBombsButTheLast(game);
                                 game.markAt(game.indicesWhere(&Box::bomb).back());
                                 while (game.safeUnrevealed().size() > 1) {
                                     game.revealAt(game.safeUnrevealed().front());
                                 }
                             },
                             [](RulesGame& game) { game.revealAt(game.safeUnrevealed().front()); }};
const Scenario loss{"Loss", [](RulesGame& game) { game.revealAt(0); },
                    [](RulesGame& game) { game.revealAt(firstBomb(game)); }};
const Scenario markAtZero{
    "MarkWithNoBombsLeft",
    [](RulesGame& game) {
        game.revealAt(0);
        const std::vector<int> unrevealed = game.indicesWhere(&Box::revealed, false);
        // The marks go to the first bombCount closed boxes, whether they hide bombs or not; the
        // action then tries the last closed box, which must lie beyond those.
        for (int i = 0; i < game.app->board.bombCount; ++i) {
            game.markAt(unrevealed[static_cast<std::size_t>(i)]);
        }
    },
    [](RulesGame& game) { game.markAt(game.indicesWhere(&Box::revealed, false).back()); }};
const Scenario markBeforeReveal{"MarkBeforeTheFirstReveal", [](RulesGame&) {},
                                [](RulesGame& game) { game.markAt(10); }};

// Opening around a number: the scene is prepared (marks and reveals silent), the middle
// click is the final action. The number chosen is kept for the action; each case runs in
// a process of its own.
int openingNumber = -1;
void prepareOpeningScene(RulesGame& game, OpeningKind kind) {
    startPlaying(game);
    const std::optional<OpeningPlan> plan = prepareOpening(game, kind);
    // Code 13 is neither silent nor heard, so a scene that could not be set up fails its case
    // instead of passing for silence.
    if (!plan || game.app->gameState != Running) {
        std::exit(13);
    }
    openingNumber = plan->number;
}
// Needs prepareOpeningScene to have run in the same process; until then openingNumber is -1.
void openAroundTheNumber(RulesGame& game) {
    aimAt(game.board, openingNumber);
    game.board.openAround();
}
const Scenario openAround{"OpenAround",
                          [](RulesGame& game) { prepareOpeningScene(game, OpeningKind::Spreading); },
                          openAroundTheNumber};
const Scenario openAroundWrongMark{"OpenAroundAWrongMark",
                                   [](RulesGame& game) { prepareOpeningScene(game, OpeningKind::WrongMark); },
                                   openAroundTheNumber};
const Scenario openAroundToWin{"OpenAroundToWin",
                               [](RulesGame& game) { prepareOpeningScene(game, OpeningKind::Winning); },
                               openAroundTheNumber};
const Scenario openAroundTooFew{"OpenAroundTooFewMarks",
                                [](RulesGame& game) { prepareOpeningScene(game, OpeningKind::TooFew); },
                                openAroundTheNumber};
const Scenario openAroundTooMany{"OpenAroundTooManyMarks",
                                 [](RulesGame& game) { prepareOpeningScene(game, OpeningKind::TooMany); },
                                 openAroundTheNumber};
const Scenario openAroundNothingClosed{
    "OpenAroundNothingClosed", [](RulesGame& game) { prepareOpeningScene(game, OpeningKind::NothingClosed); },
    openAroundTheNumber};

// Used where an action must make no sound whatever. A sound left out of this list would keep its
// empty clip and go unnoticed in those cases.
const std::vector<std::string> allSounds{"click", "hover", "mark", "reveal", "unmark", "defeat", "victory"};

struct Case {
    const Scenario* scenario;
    std::vector<std::string> audible;
    bool heard;
};

// Labels a failure, for example "LastMarkWins with victory heard".
std::ostream& operator<<(std::ostream& out, const Case& c) {
    out << c.scenario->name << " with";
    for (const auto& name : c.audible) {
        out << " " << name;
    }
    return out << (c.heard ? " heard" : " silent");
}

// Exit codes of the copy that listens.
constexpr int silent = 10;
constexpr int heard = 11;
// Matches neither expectation, so a missing or empty wave file cannot pass as a silent case.
constexpr int noOutput = 12;

int listen(const Case& c) {
    TempFolder folder;
    // Must come before the game is built, because the audio configuration is read only once.
    const std::string wave = useWaveOutput(folder);
    {
        RulesGame game(difficulties[0], 5);
        setClips(game, {});
        c.scenario->prepare(game);
        // Lets the output move on past the preparation before any clip is loaded.
        waitForOutput(wave, 0.05);
        setClips(game, c.audible);
        c.scenario->act(game);
        waitForOutput(wave, 0.3);
    }
    // Read after the inner block, when the game has been destroyed.
    const float peak = wavePeak(wave);
    if (peak < 0.0f) {
        return noOutput;
    }
    // Peaks up to 0.0001 still count as silence.
    return peak > 1e-4f ? heard : silent;
}

class RulesSoundTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(RulesSoundTest, ActionPlaysExactlyItsSound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case& c = GetParam();
    // Since listen returns before std::exit is called, its game and temporary folder are destroyed
    // normally; exiting inside it would skip that.
    EXPECT_EXIT(std::exit(listen(c)), ::testing::ExitedWithCode(c.heard ? heard : silent), "") << c;
}

// Many scenarios appear twice, once with the expected sound and once with others. The heard row
// shows that the action took effect, which a silent row alone could not.
INSTANTIATE_TEST_SUITE_P(
    , RulesSoundTest,
    ::testing::Values(
        Case{&lastMarkWins, {"victory"}, true}, Case{&lastMarkWins, {"mark"}, false},
        Case{&markOne, {"mark"}, true}, Case{&markOne, {"unmark", "victory", "reveal"}, false},
        Case{&unmarkOne, {"unmark"}, true}, Case{&unmarkOne, {"mark"}, false},
        Case{&revealMarked, allSounds, false}, Case{&plainReveal, {"reveal"}, true},
        Case{&plainReveal, {"victory", "defeat", "mark"}, false}, Case{&winningReveal, {"victory"}, true},
        Case{&winningReveal, {"reveal"}, false}, Case{&loss, {"defeat"}, true},
        Case{&loss, {"reveal", "victory"}, false}, Case{&markAtZero, allSounds, false},
        Case{&markBeforeReveal, allSounds, false}, Case{&openAround, {"reveal"}, true},
        Case{&openAround, {"victory", "defeat", "mark"}, false}, Case{&openAroundWrongMark, {"defeat"}, true},
        Case{&openAroundWrongMark, {"reveal", "victory"}, false}, Case{&openAroundToWin, {"victory"}, true},
        Case{&openAroundToWin, {"reveal", "defeat"}, false}, Case{&openAroundTooFew, allSounds, false},
        Case{&openAroundTooMany, allSounds, false}, Case{&openAroundNothingClosed, allSounds, false}));
