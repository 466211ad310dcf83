#include "gui/Label.h"

namespace Gui {
Label::Label(Resources&) {}
void Label::draw() {}
void Label::setText(const std::string& newText) { text = newText; }
void Label::layoutText() {}
void Label::drawWith(const float*) const {}
Button::Button(Resources& resources) : Label(resources) {}
void Button::draw() {}
} // namespace Gui
