// XTest input for the GUI tests.
#include "tests/ui/support/x_input.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>
#include <string>

namespace varkello::testing {

// Turns pointer, button and key actions into XTest requests on the given connection. The larger
// actions are built from the smaller ones: a click moves first, typing presses one key for each
// character, and a shortcut wraps a key press in Control. The requests are flushed but not waited
// for, so the program may handle the input after a method has returned.
void XInput::MoveTo(int rootX, int rootY) {
  XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
  XFlush(display_);
}

void XInput::ClickAt(int rootX, int rootY, unsigned int button) {
  MoveTo(rootX, rootY);
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XFlush(display_);
}

void XInput::PressKey(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0) throw std::runtime_error("no key for keysym " + std::to_string(keysym));
  // The key's symbol without Shift decides: XK_A sits on the key that gives XK_a, so Shift is
  // held; for XK_a itself it is not.
  const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym;
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
  XFlush(display_);
}

void XInput::PressWithControl(unsigned long keysym) {
  const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
  XTestFakeKeyEvent(display_, control, True, CurrentTime);
  PressKey(keysym);
  XTestFakeKeyEvent(display_, control, False, CurrentTime);
  XFlush(display_);
}

void XInput::Type(std::string_view text) {
  for (char byte : text) {
    // Printable ASCII keysyms equal their character codes.
    PressKey(byte == '\n' ? XK_Return
                          : static_cast<unsigned long>(static_cast<unsigned char>(byte)));
  }
}

}  // namespace varkello::testing
