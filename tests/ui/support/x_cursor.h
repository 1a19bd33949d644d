// The pointer's cursor as the X server shows it, read through the XFIXES extension: what a person
// sees, whichever program set it.
#pragma once

#include <vector>

struct _XDisplay;

namespace varkello::testing {

struct CursorImage {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const CursorImage&) const = default;
};

// The cursor the pointer shows now.
CursorImage CurrentCursor(_XDisplay* display);

// The image of the X cursor font's shape (XC_watch, XC_xterm, …), as a program that asks for it
// gets it: a window of the test's own with that cursor, the pointer moved over it for a moment.
// The pointer is left at (rootX, rootY) afterwards.
CursorImage FontCursor(_XDisplay* display, unsigned shape, int rootX, int rootY);

}  // namespace varkello::testing
