#pragma once

#include "gui/Label.h"

#include <vector>

class Application;

namespace Gui {

// Base of every screen: keyboard, mouse and wheel navigation over its buttons, the click
// and hover sounds, and the layout rules shared by all screens.
class View {
public:
    explicit View(Application& app);
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual void back() = 0;
    virtual bool onKey(int key, int scancode, int action, int mods);
    virtual bool onMouseButton(int button, int action);
    virtual bool onCursorMove(float x, float y);
    virtual bool onScroll(float dy);
    virtual void layout();
    virtual void update(double dt);

    bool activateSelected(int which);
    bool handleKey(int key, int action, bool unhandledResult);
    void selectNext();
    void selectPrevious();
    float layoutUnit() const;
    // The framebuffer size, the layout unit u, the margin g and the screen centre, as every
    // screen's layout uses them.
    struct LayoutFrame {
        float width;
        float height;
        float unit;
        float margin;
        float centerX;
        float centerY;
    };
    LayoutFrame layoutFrame() const;

    // Two-step placement: size and layout, then position and alignment and layout again.
    static void place(Label& label, float size, Alignment alignment, float x, float y);

    bool dimBackground = true;
    std::vector<Button*> buttons;
    Application* app;
    std::vector<Label*> labels;
    float titleScale = 1.2f;
    float marginScale = 0.0625f;
    int selectedIndex = -1;
    float smallScale = 0.6f;

    static int clickSound;
    static int hoverSound;
    static bool soundsLoaded;
    static int lastHoverIndex;
    static bool lastHoverIndexSet;

protected:
    void selectIndex(int index);
};

} // namespace Gui
