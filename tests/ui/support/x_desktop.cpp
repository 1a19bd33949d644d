// The window manager as a child process; the panel as a window with the properties panels set.
#include "tests/ui/support/x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace varkello::testing {

// Sets up the two parts of a desktop around the program. The window manager is a forked openbox,
// ended with SIGTERM and then waited for. The panel is a plain window whose properties mark it as
// a dock and reserve its strip; the display connection must outlive it, because its destructor
// uses the stored pointer.
bool WindowManager::Available() { return ::access("/usr/bin/openbox", X_OK) == 0; }

WindowManager::WindowManager() {
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

WindowManager::~WindowManager() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

Panel::Panel(Display* display, int height) : display_(display) {
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen);
  const int top = DisplayHeight(display, screen) - height;
  window_ =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, top, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0);
  const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
  // The order is left, right, top, bottom. Xlib takes 32-bit property items as an array of long,
  // whatever the size of long.
  const long strut[4] = {0, 0, 0, height};
  XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
  // After the same four widths comes a start and end pair for each edge. The last pair is the
  // bottom edge's: a screen 1280 wide gives 0 to 1279.
  const long partial[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
  XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(partial),
                  12);
  // Mapped last, so that a window manager finds the properties when it first sees the window.
  XMapWindow(display, window_);
  XFlush(display);
}

Panel::~Panel() {
  XDestroyWindow(display_, window_);
  XFlush(display_);
}

}  // namespace varkello::testing
