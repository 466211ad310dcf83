/*
 * Shows the best time for each of three difficulties, with a button back to the main menu. The
 * constructor sets the fixed texts and registers labels and button with the base class, while
 * layout reads the current times from the settings and positions everything from the framebuffer
 * size.
 */
#include "gui/RecordsView.h"

#include "app/Application.h"
#include "gui/DifficultyMenuView.h"
#include "gui/TimeFormat.h"

#include <algorithm>

namespace Gui {

RecordsView::RecordsView(Application& app)
    : View(app), backButton(app.resources), complexLabel(app.resources), complexTimeLabel(app.resources),
      mediumLabel(app.resources), mediumTimeLabel(app.resources), recordsLabel(app.resources),
      simpleLabel(app.resources), simpleTimeLabel(app.resources) {
    recordsLabel.setText("Records");
    labels.push_back(&recordsLabel);
    simpleLabel.setText(difficulties[0].name);
    labels.push_back(&simpleLabel);
    labels.push_back(&simpleTimeLabel);
    mediumLabel.setText(difficulties[1].name);
    labels.push_back(&mediumLabel);
    labels.push_back(&mediumTimeLabel);
    complexLabel.setText(difficulties[2].name);
    labels.push_back(&complexLabel);
    labels.push_back(&complexTimeLabel);
    backButton.setText("Back");
    backButton.onActivate = [this] { back(); };
    buttons.push_back(&backButton);
}

void RecordsView::back() {
    app->showView(app->mainMenu);
}

namespace {

// Expects the label's size to be set already. The final layout refreshes rect, from which
// neighbouring rows are placed.
void setAnchor(Label& label, Alignment alignment, float x, float y) {
    label.position = {x, y};
    label.alignment = alignment;
    label.layoutText();
}

} // namespace

void RecordsView::layout() {
    const auto [w, h, u, g, cx, cy] = layoutFrame();
    place(recordsLabel, titleScale * u, TopCenter, cx, g);

    const auto& bestTimes = app->settings->bestTimes;
    // Set before the widths are measured below, since a longer time widens the column.
    simpleTimeLabel.setText(formatTime(bestTimes[0]));
    mediumTimeLabel.setText(formatTime(bestTimes[1]));
    complexTimeLabel.setText(formatTime(bestTimes[2]));
    for (Label* label :
         {&simpleLabel, &simpleTimeLabel, &mediumLabel, &mediumTimeLabel, &complexLabel, &complexTimeLabel}) {
        label->size = u;
        label->layoutText();
    }

    // A column as wide as the widest name plus its time: names flush left, times flush right.
    const float half =
        std::max({simpleLabel.width + simpleTimeLabel.width, mediumLabel.width + mediumTimeLabel.width,
                  complexLabel.width + complexTimeLabel.width}) /
        2.0f;
    // With rows 160, 180 and 200 wide, half is 100: at cx 400 names start at 300 and times end at
    // 500. The middle row goes first because the other two hang on its rect.
    setAnchor(mediumLabel, CenterLeft, cx - half, cy);
    setAnchor(mediumTimeLabel, CenterRight, cx + half, cy);
    setAnchor(simpleLabel, BottomLeft, cx - half, mediumLabel.rect.top - g);
    setAnchor(simpleTimeLabel, BottomRight, cx + half, simpleLabel.rect.bottom);
    setAnchor(complexLabel, TopLeft, cx - half, mediumLabel.rect.bottom + g);
    setAnchor(complexTimeLabel, BottomRight, cx + half, complexLabel.rect.bottom);

    place(backButton, smallScale * u, BottomLeft, g, h - g);
    // The button may have moved under a resting cursor, so the selection is worked out again.
    onCursorMove(app->cursorX, app->cursorY);
}

} // namespace Gui
