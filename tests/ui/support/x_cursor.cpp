// Reading cursor images with XFixesGetCursorImage.
#include "tests/ui/support/x_cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <stdexcept>

#include "tests/ui/support/x_windows.h"

namespace varkello::testing {

// Reads the displayed cursor into a plain value that can be compared, and gets a reference image
// for a font shape the same way. FontCursor does not draw the shape itself: it puts a small window
// with that cursor under the pointer, calls CurrentCursor and takes the window away again. Both
// need XFIXES, and FontCursor also moves the real pointer.
CursorImage CurrentCursor(Display* display) {
  int eventBase = 0;
  int errorBase = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
    throw std::runtime_error("the X server has no XFIXES extension");
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) throw std::runtime_error("no cursor image");
  CursorImage cursor{image->width, image->height, image->xhot, image->yhot, {}};
  cursor.pixels.assign(image->pixels, image->pixels + image->width * image->height);
  XFree(image);
  return cursor;
}

CursorImage FontCursor(Display* display, unsigned shape, int rootX, int rootY) {
  XSetWindowAttributes attributes{};
  // Keeps a window manager from placing the window elsewhere, so that (20, 20) stays inside its 40
  // by 40 pixels at the origin.
  attributes.override_redirect = True;
  attributes.cursor = XCreateFontCursor(display, shape);
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), 0, 0, 40, 40, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWCursor, &attributes);
  XMapRaised(display, window);
  XSync(display, False);
  // The server moves the pointer, and with it the cursor shown, before it answers the next request.
  XTestFakeMotionEvent(display, -1, 20, 20, CurrentTime);
  XSync(display, False);
  const CursorImage cursor = CurrentCursor(display);
  XDestroyWindow(display, window);
  XFreeCursor(display, attributes.cursor);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XSync(display, False);
  return cursor;
}

}  // namespace varkello::testing
