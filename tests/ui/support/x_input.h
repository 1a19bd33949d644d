// Real input through the X server's XTest extension: the events reach the program exactly as a
// person's mouse and keyboard would, pointer position and input focus included.
#pragma once

#include <string_view>

// Xlib's own header is kept out: its macros (Button1, None, …) collide with ordinary names.
struct _XDisplay;

namespace varkello::testing {

class XInput {
 public:
  explicit XInput(_XDisplay* display) : display_(display) {}

  void MoveTo(int rootX, int rootY);
  // Moves to the point and clicks a button there: the first, or the third for a context menu.
  void ClickAt(int rootX, int rootY, unsigned int button = 1);
  // Presses and releases the key for keysym, with Shift held when the keymap needs it.
  void PressKey(unsigned long keysym);
  // Presses keysym while the Control key is held, as for a shortcut such as Ctrl+Z.
  void PressWithControl(unsigned long keysym);
  // Types printable ASCII text; '\n' is the Return key.
  void Type(std::string_view text);

 private:
  _XDisplay* display_;
};

}  // namespace varkello::testing
