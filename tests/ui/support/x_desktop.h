// A desktop around the program under test: a window manager, and a panel that keeps a strip of
// the screen for itself, so that the work area is smaller than the screen.
#pragma once

#include <sys/types.h>

struct _XDisplay;

namespace varkello::testing {

// openbox, managing the test's X server for as long as the object lives.
class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether openbox is installed at all.
  static bool Available();

 private:
  pid_t pid_ = -1;
};

// A dock window along the bottom edge of the screen that reserves its height (as a panel does
// through _NET_WM_STRUT), on the test's own connection.
class Panel {
 public:
  Panel(_XDisplay* display, int height);
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

 private:
  _XDisplay* display_;
  unsigned long window_ = 0;
};

}  // namespace varkello::testing
