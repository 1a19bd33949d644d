// Looking at another program's top-level windows through Xlib, as a window manager would.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace varkello::testing {

struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

struct TopLevel {
  unsigned long id = 0;
  std::string title;
  unsigned long transientFor = 0;
  int x = 0, y = 0, width = 0, height = 0;  // the client area on the screen
  FrameExtents frame;                       // what a window manager's frame adds around it
};

// An X connection of the test's own, closed on destruction.
class XConnection {
 public:
  XConnection();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  _XDisplay* Display() const { return display_; }

  // The viewable top-level windows that process pid shows.
  std::vector<TopLevel> WindowsOf(pid_t pid);
  // Waits until pid shows a window that satisfies match.
  template <typename Match>
  std::optional<TopLevel> WaitForWindow(
      pid_t pid, Match match, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Whether some client shows a popup on the screen: a viewable override-redirect window larger
  // than a pixel, as a menu is (menus carry no process id).
  bool PopupShown();
  // Asks the window to close, as the close button of its frame does.
  void RequestClose(unsigned long window);
  // Whether some client owns the CLIPBOARD selection.
  bool ClipboardHasOwner();
  // Width and height of the screen.
  std::pair<int, int> ScreenSize();
  // The smallest height the window asks its window manager to allow, if it asks for one.
  std::optional<int> MinimumHeight(unsigned long window);
  // A fingerprint of what window shows, pixel by pixel, to tell when its picture has changed; of
  // the given part of it when width and height are given.
  std::size_t PictureOf(unsigned long window, int x = 0, int y = 0, int width = 0, int height = 0);
  // Clears a part of window to its background, as uncovering it does, and asks its client to
  // paint it again (an Expose event).
  void Uncover(unsigned long window, int x, int y, int width, int height);
  // Whether the client that shows window answers a window manager's ping (_NET_WM_PING) within
  // timeout. Clients answer from their event loop, so an answer tells that the loop runs.
  bool AnswersPing(unsigned long window, std::chrono::milliseconds timeout);
  // A CARDINAL property of the root window, such as _NET_WORKAREA; empty when it is not set.
  std::vector<long> RootCardinals(const char* property);

 private:
  _XDisplay* display_;
};

// Sends window a client message of the given type with 32-bit data, as window managers and drag
// sources do.
void SendClientMessage(_XDisplay* display, unsigned long window, unsigned long type,
                       const std::array<long, 5>& data);

// Asks a top-level window to close, as the close button of a window manager's frame does.
void SendCloseRequest(_XDisplay* display, unsigned long window);

void SleepFor(std::chrono::milliseconds duration);

// Polls condition until it holds or timeout passes; gives back the condition.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    SleepFor(std::chrono::milliseconds(20));
  }
  return true;
}

template <typename Match>
std::optional<TopLevel> XConnection::WaitForWindow(pid_t pid, Match match,
                                                   std::chrono::milliseconds timeout) {
  std::optional<TopLevel> found;
  WaitUntil(
      [&] {
        for (const TopLevel& window : WindowsOf(pid)) {
          if (match(window)) found = window;
        }
        return found.has_value();
      },
      timeout);
  return found;
}

}  // namespace varkello::testing
