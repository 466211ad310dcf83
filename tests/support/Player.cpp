#include "support/Player.h"

#include "gui/TimeFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

Player::Player(std::uint32_t seed, std::map<std::string, std::optional<std::string>> env)
    : game(
          [&] {
              env.emplace("QUORVEL_TEST_SEED", std::to_string(seed));
              return env;
          }(),
          QUORVEL_SEEDED_BINARY),
      model(seed) {}

bool Player::start() {
    std::filesystem::remove(game.framesFile());
    if (!game.start()) {
        ADD_FAILURE() << "the game did not show its window; exit "
                      << game.waitForExit(std::chrono::seconds(1)).value_or(-1)
                      << ", output: " << game.process().output();
        return false;
    }
    // The counter appears with the first frame finished.
    return waitUntil([&] { return game.framesSoFar() >= 3; });
}

Pixel Player::centreOf(const Gui::Label& widget) {
    return {static_cast<int>((widget.rect.left + widget.rect.right) / 2),
            static_cast<int>((widget.rect.top + widget.rect.bottom) / 2)};
}

void Player::settle(int frames) {
    game.waitFrames(frames);
}

void Player::pointAt(Pixel pixel) {
    game.moveTo(pixel.x, pixel.y);
    // The cursor event is polled at the end of one frame and the pick ray follows it in the
    // next frame's drawing: three frames cover a frame already under way.
    settle();
}

void Player::clickWidget(const Gui::Label& widget, int button) {
    pointAt(centreOf(widget));
    game.click(button);
    settle();
}

void Player::press(const std::string& keys) {
    game.key(keys);
    settle();
}

void Player::startGame(int difficulty) {
    Application& app = model.app();
    clickWidget(app.mainMenu.playButton);
    app.showView(app.difficultyMenu);
    const Gui::Button* buttons[3] = {&app.difficultyMenu.simpleButton, &app.difficultyMenu.mediumButton,
                                     &app.difficultyMenu.complexButton};
    clickWidget(*buttons[difficulty]);
    model.chooseDifficulty(difficulty);
}

void Player::spreadBoxes() {
    game.keyDown("z");
    // The spacing speed grows by the frame time every frame and is added once per frame, so
    // the spacing reaches its end in well under a hundred frames at any frame rate above
    // a few hundred per second; it stops there.
    settle(150);
    game.keyUp("z");
    settle();
    model.spreadBoxes();
}

bool Player::clickBox(int index, int xButton) {
    const std::optional<Pixel> pixel = model.pixelOf(index);
    if (!pixel) {
        return false;
    }
    pointAt(*pixel);
    game.click(xButton);
    if (xButton == 1) {
        model.reveal(*pixel);
    } else {
        model.toggleMark(*pixel);
    }
    return true;
}

bool Player::revealBox(int index) {
    return clickBox(index, 1);
}

bool Player::markBox(int index) {
    return clickBox(index, 3);
}

bool Player::openAround(int number) {
    const std::optional<Pixel> pixel = model.targetPixelOf(number);
    if (!pixel) {
        return false;
    }
    pointAt(*pixel);
    game.click(2);
    model.click(*pixel, 2);
    return true;
}

namespace {

// Box indices, nearest the camera first.
std::vector<int> byDistance(Application& app) {
    std::vector<int> order(app.board.boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    const Vec3 eye = app.camera.eye;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return length(app.board.boxes[static_cast<std::size_t>(a)].center - eye) <
               length(app.board.boxes[static_cast<std::size_t>(b)].center - eye);
    });
    return order;
}

} // namespace

int Player::revealFirstBox() {
    for (const int index : byDistance(model.app())) {
        if (revealBox(index)) {
            return index;
        }
    }
    return -1;
}

int Player::reachableBomb() {
    for (const int index : byDistance(model.app())) {
        const Box& box = model.board().boxes[static_cast<std::size_t>(index)];
        if (box.bomb && !box.revealed && !box.marked && model.pixelOf(index)) {
            return index;
        }
    }
    return -1;
}

bool Player::playToWin() {
    Application& app = model.app();
    while (app.gameState != Over) {
        // Marks first (a marked box shrinks and uncovers what lies behind it), then the
        // empty boxes that spread, then the numbered ones; the nearest reachable one each time.
        const std::vector<int> order = byDistance(app);
        bool acted = false;
        for (int pass = 0; pass < 3 && !acted; ++pass) {
            for (const int index : order) {
                const Box& box = app.board.boxes[static_cast<std::size_t>(index)];
                if (box.revealed || box.marked) {
                    continue;
                }
                const bool wanted =
                    pass == 0 ? box.bomb : (!box.bomb && (box.bombNeighbours == 0) == (pass == 1));
                if (wanted && (box.bomb ? markBox(index) : revealBox(index))) {
                    acted = true;
                    break;
                }
            }
        }
        if (!acted) {
            return false;
        }
    }
    return app.won;
}

Image Player::look(const std::string& name) {
    settle();
    return game.capture(name);
}

testing::AssertionResult Player::shows(const Image& image, const Gui::Label& label,
                                       const Vec3& colour) const {
    const TextMatch match = text.match(image, label, colour);
    testing::AssertionResult result =
        match.shown() ? testing::AssertionSuccess() : testing::AssertionFailure();
    result << '"' << label.text << "\": " << match.inkPixels << " ink pixels, " << match.inkMatched * 100
           << "% in colour, stray " << match.strayInk * 100 << "%";
    return result;
}

testing::AssertionResult Player::shows(const Image& image, const Gui::Label& label,
                                       std::initializer_list<Vec3> colours) const {
    testing::AssertionResult result = testing::AssertionFailure();
    for (const Vec3& colour : colours) {
        testing::AssertionResult one = shows(image, label, colour);
        if (one) {
            return one;
        }
        result << one.message() << "; ";
    }
    return result;
}

std::optional<double> Player::readClock(const Image& image, double limit) {
    // The closest of all the candidate texts, if it really is shown: texts that differ in
    // one digit share most of their ink, so the first candidate that passes is not enough.
    Gui::Label& label = model.app().playView.timeLabel;
    const std::string kept = label.text;
    std::optional<double> best;
    int fewest = 0;
    for (int tenths = 0; tenths <= static_cast<int>(limit * 10); ++tenths) {
        label.setText("Time:" + formatTime(tenths / 10.0));
        const TextMatch match = text.match(image, label, TextColour::label);
        if (match.shown() && (!best || match.mismatches < fewest)) {
            best = tenths / 10.0;
            fewest = match.mismatches;
        }
    }
    label.setText(kept);
    return best;
}
