#pragma once

#include "app/Application.h"
#include "app/Settings.h"
#include "resources/TgaImage.h"
#include "support/GameSession.h"
#include "support/WholeGame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A window pixel, from the top-left corner.
struct Pixel {
    int x = 0;
    int y = 0;
};

// The game's own code, run in the test process without a window, in step with a game
// driven through real input: the same seed, the same camera, the same clicks. It tells the
// test where a box lies on screen (by building the pick ray of a pixel as the frame's
// matrices do and asking the Board which box it hits) and what the game must show.
class GameModel {
public:
    explicit GameModel(std::uint32_t seed, int framebufferWidth = 640, int framebufferHeight = 640);
    ~GameModel();

    Application& app() { return *application; }
    Board& board() { return application->board; }

    // What choosing a difficulty does.
    void chooseDifficulty(int difficulty);
    // What holding the Expand key until the spacing stops at its largest does.
    void spreadBoxes();
    void resize(int width, int height);

    // The pick ray through a window pixel, as the game computes it after a frame.
    void aimAt(Pixel pixel);
    // The box whose pick ray through the pixel hits it first, or -1.
    int boxAt(Pixel pixel);
    // A pixel whose ray hits the box, with a few pixels of margin on every side so that
    // rounding in the real frame cannot pick a neighbour. Empty when the box is not reachable
    // from this camera.
    std::optional<Pixel> pixelOf(int index);
    // Likewise a pixel whose ray has the revealed number at index as the target of opening
    // around it (Board::openAroundTarget). Empty when no pixel has.
    std::optional<Pixel> targetPixelOf(int index);

    // The player's input, through the game's own window callbacks; the pick ray follows
    // the cursor as the next frame would compute it.
    void moveCursor(Pixel pixel);
    // A click without movement: button 0 left (reveal), 1 right (mark), 2 middle (open around
    // a number).
    void click(Pixel pixel, int button);
    void reveal(Pixel pixel) { click(pixel, 0); }
    void toggleMark(Pixel pixel) { click(pixel, 1); }
    void press(int button);
    void release(int button);
    void scroll(double dy);
    // What the next frames do after input: the ray and the hover follow the cursor.
    void refresh();

    // Window position of a world point.
    Pixel project(const Vec3& world) const;

private:
    // A pixel inside the projection of the cube, nearest its centre first, for which `hit`
    // holds with a margin on every side.
    std::optional<Pixel> pixelWhere(const std::array<Vec3, 8>& corners, const Vec3& centre,
                                    const std::function<bool(Pixel)>& hit);
    // The difficulty index and a fresh board of its size.
    void chooseBoard(int difficulty);

    std::unique_ptr<WholeGame> game;
    Application* application = nullptr;
};

// The glyphs of a laid-out label as the game draws them, compared with a screenshot.
// `inkMatched`: the share of the pixels where a glyph is opaque that show the colour;
// `strayInk`: the share of the pixels of the label's box where no glyph is drawn that still
// show the colour (another text drawn there).
struct TextMatch {
    double inkMatched = 0.0;
    double strayInk = 1.0;
    int inkPixels = 0;
    // Ink pixels not in the colour plus blank pixels in it: the smaller, the closer the text.
    int mismatches = 0;
    bool shown() const { return inkPixels > 0 && inkMatched >= 0.9 && strayInk <= 0.1; }
};

class TextMatcher {
public:
    TextMatcher();
    // Compares the label's glyphs with the screenshot, in the given colour (0..1 each).
    TextMatch match(const Image& image, const Gui::Label& label, const Vec3& colour) const;

private:
    TgaImage atlas;
};

// The colours of the game's texts.
namespace TextColour {
const Vec3 label{1.0f, 0.0f, 0.0f};
const Vec3 button{1.0f, 0.5f, 0.0f};
const Vec3 selected{1.0f, 1.0f, 0.0f};
} // namespace TextColour
