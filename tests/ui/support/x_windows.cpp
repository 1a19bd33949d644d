// Top-level windows by their _NET_WM_PID, WM_NAME and WM_TRANSIENT_FOR properties. Most tests run
// without a window manager, where top-level windows are children of the root window; under one,
// they are found through the client list it keeps, inside their frames.
#include "tests/ui/support/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace varkello::testing {
namespace {

// The values of a format-32 property of the given type (CARDINAL, WINDOW), none when it is missing.
std::vector<long> LongsProperty(Display* display, Window window, Atom property, Atom wanted) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  // Reads at most 4096 values, as the length counts 32-bit units. A property of another type still
  // succeeds, but with a count of 0, so it reads as empty just like a missing one.
  if (XGetWindowProperty(display, window, property, 0, 4096, False, wanted, &type, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* longs = reinterpret_cast<const long*>(data);  // format 32 arrives as C longs
    values.assign(longs, longs + count);
  }
  // Xlib may hand over a buffer even when the format is not the one wanted, so it is freed outside
  // the check above.
  if (data != nullptr) XFree(data);
  return values;
}

// Exactly one value counts; a missing property or a list gives nothing, which in WindowsOf
// compares unequal to every pid.
std::optional<long> CardinalProperty(Display* display, Window window, Atom property) {
  const std::vector<long> values = LongsProperty(display, window, property, XA_CARDINAL);
  if (values.size() != 1) return std::nullopt;
  return values[0];
}

std::string Title(Display* display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The title comes from _NET_WM_NAME alone, and only as UTF8_STRING; without it the title stays
  // empty. The length of 1024 counts 32-bit units, so a title is cut after 4096 bytes. The format
  // is 8, so count is in bytes.
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return title;
}

// Windows come and go while the test looks at them; a window gone in between is no error.
int IgnoreVanishedWindows(Display*, XErrorEvent* error) {
  // Returning lets the Xlib call that failed report it through its own result, which is why the
  // callers here check for 0 and go on. Other errors end the test program.
  if (error->error_code == BadWindow) return 0;
  std::fprintf(stderr, "X error %d\n", error->error_code);
  std::abort();
}

// The children of the root window that are mapped and viewable, as the server has them once every
// request sent so far is done.
std::vector<std::pair<Window, XWindowAttributes>> ViewableTopLevels(Display* display) {
  std::vector<std::pair<Window, XWindowAttributes>> viewable;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XSync(display, False);
  // The children come in stacking order, the bottommost first, and WindowsOf keeps that order in
  // its result.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return viewable;
  }
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // A child can be destroyed after the tree was read; its attributes then fail and it is left
    // out.
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      viewable.emplace_back(children[i], attributes);
    }
  }
  if (children != nullptr) XFree(children);
  return viewable;
}

}  // namespace

XConnection::XConnection() : display_(XOpenDisplay(nullptr)) {
  // A throwing constructor runs no destructor, so XCloseDisplay never sees a null display.
  if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
  // The handler holds for the whole process, so it also covers the connection that AnswersPing
  // opens for itself.
  XSetErrorHandler(&IgnoreVanishedWindows);
}

XConnection::~XConnection() { XCloseDisplay(display_); }

bool XConnection::PopupShown() {
  for (const auto& [window, attributes] : ViewableTopLevels(display_)) {
    // Override-redirect windows place themselves, without a window manager. Helper windows one
    // pixel wide and windows parked left of or above the screen do not count: 200x300 at (10, 20)
    // does, the same at (-300, 20) does not.
    if (attributes.override_redirect && attributes.width > 1 && attributes.x >= 0 &&
        attributes.y >= 0) {
      return true;
    }
  }
  return false;
}

std::vector<TopLevel> XConnection::WindowsOf(pid_t pid) {
  const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
  // Children of the root window have positions that are screen positions already; only the clients
  // added below need theirs translated.
  std::vector<std::pair<Window, XWindowAttributes>> candidates = ViewableTopLevels(display_);
  const Window root = DefaultRootWindow(display_);
  for (const long client :
       LongsProperty(display_, root, XInternAtom(display_, "_NET_CLIENT_LIST", False), XA_WINDOW)) {
    XWindowAttributes attributes;
    Window child = 0;
    const auto id = static_cast<Window>(client);
    // Inside a frame, a client's position is relative to that frame, so the call overwrites x and
    // y with root coordinates: a client at (5, 25) in a frame at (100, 100) becomes (105, 125).
    // Minimized clients are not viewable and are skipped, as are those that vanished since the
    // list was read.
    if (XGetWindowAttributes(display_, id, &attributes) == 0 ||
        attributes.map_state != IsViewable ||
        !XTranslateCoordinates(display_, id, root, 0, 0, &attributes.x, &attributes.y, &child)) {
      continue;
    }
    candidates.emplace_back(id, attributes);
  }
  std::vector<TopLevel> found;
  for (const auto& [id, attributes] : candidates) {
    if (CardinalProperty(display_, id, pidAtom) != pid) continue;
    TopLevel window;
    window.id = id;
    window.title = Title(display_, id);
    Window transientFor = 0;
    // Without the hint transientFor keeps its 0, which is no window's id.
    if (XGetTransientForHint(display_, id, &transientFor) != 0) {
      window.transientFor = transientFor;
    }
    window.x = attributes.x;
    window.y = attributes.y;
    window.width = attributes.width;
    window.height = attributes.height;
    const std::vector<long> frame = LongsProperty(
        display_, id, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), XA_CARDINAL);
    // The property holds left, right, top and bottom, the order in which FrameExtents declares its
    // fields. When it is missing the extents stay 0.
    if (frame.size() == 4) {
      window.frame = {static_cast<int>(frame[0]), static_cast<int>(frame[1]),
                      static_cast<int>(frame[2]), static_cast<int>(frame[3])};
    }
    found.push_back(window);
  }
  return found;
}

// Synchronised, so that whatever the test sends next, on any connection, reaches the client after.
void XConnection::RequestClose(unsigned long window) {
  SendCloseRequest(display_, window);
  XSync(display_, False);
}

void SendClientMessage(Display* display, unsigned long window, unsigned long type,
                       const std::array<long, 5>& data) {
  // Zeroed first, so that no field left unset below carries stray bytes to the other client.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  std::copy(data.begin(), data.end(), event.xclient.data.l);
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client has selected.
  XSendEvent(display, window, False, NoEventMask, &event);
  // XSendEvent only queues the request; without the flush it could sit in the buffer while the
  // caller waits for its effect.
  XFlush(display);
}

void SendCloseRequest(Display* display, unsigned long window) {
  SendClientMessage(
      display, window, XInternAtom(display, "WM_PROTOCOLS", False),
      {static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)), CurrentTime, 0, 0, 0});
}

void SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::pair<int, int> XConnection::ScreenSize() {
  return {DisplayWidth(display_, DefaultScreen(display_)),
          DisplayHeight(display_, DefaultScreen(display_))};
}

std::optional<int> XConnection::MinimumHeight(unsigned long window) {
  XSizeHints hints{};
  long supplied = 0;
  // min_height means something only when the client set PMinSize; hints without that flag count as
  // no wish.
  if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0 ||
      (hints.flags & PMinSize) == 0) {
    return std::nullopt;
  }
  return hints.min_height;
}

std::size_t XConnection::PictureOf(unsigned long window, int x, int y, int width, int height) {
  // One missing dimension replaces both by the window's own, so x and y should be 0 then.
  if (width <= 0 || height <= 0) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return 0;
    width = attributes.width;
    height = attributes.height;
  }
  // The area must lie inside a viewable window. Otherwise the server answers BadMatch, on which
  // the error handler aborts.
  XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  const std::string_view bytes(image->data,
                               static_cast<std::size_t>(image->bytes_per_line) * image->height);
  // std::hash is only good for comparing within one run of the program, so a fingerprint must not
  // be stored as an expected value.
  const std::size_t fingerprint = std::hash<std::string_view>{}(bytes);
  // Frees the pixels that bytes points into, so it has to follow the hash.
  XDestroyImage(image);
  return fingerprint;
}

void XConnection::Uncover(unsigned long window, int x, int y, int width, int height) {
  // True asks for the Expose event. A width or height of 0 reaches to the window's right or bottom
  // edge. After the sync the area is cleared, but the client may not have painted it yet.
  XClearArea(display_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
             True);
  XSync(display_, False);
}

// A connection of its own, so that the root window's events it asks for reach no other caller.
bool XConnection::AnswersPing(unsigned long window, std::chrono::milliseconds timeout) {
  ::Display* own = XOpenDisplay(nullptr);
  if (own == nullptr) return false;
  const Window root = DefaultRootWindow(own);
  // Clients send the pong to the root window, where this mask receives it. It is selected before
  // the ping goes out, so that a quick answer is not missed.
  XSelectInput(own, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(own, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(own, "_NET_WM_PING", False);
  SendClientMessage(own, window, protocols,
                    {static_cast<long>(ping), CurrentTime, static_cast<long>(window), 0, 0});
  const bool answered = WaitUntil(
      [&] {
        // Drains whatever has arrived, since the mask also brings windows being mapped, moved or
        // destroyed. An answer counts only if it names this window.
        while (XPending(own) > 0) {
          XEvent reply;
          XNextEvent(own, &reply);
          if (reply.type == ClientMessage && reply.xclient.message_type == protocols &&
              static_cast<Atom>(reply.xclient.data.l[0]) == ping &&
              static_cast<Window>(reply.xclient.data.l[2]) == window) {
            return true;
          }
        }
        return false;
      },
      timeout);
  // The polling lambda uses this connection, so it is closed only after the wait.
  XCloseDisplay(own);
  return answered;
}

std::vector<long> XConnection::RootCardinals(const char* property) {
  return LongsProperty(display_, DefaultRootWindow(display_),
                       XInternAtom(display_, property, False), XA_CARDINAL);
}

bool XConnection::ClipboardHasOwner() {
  return XGetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False)) != None;
}

}  // namespace varkello::testing
