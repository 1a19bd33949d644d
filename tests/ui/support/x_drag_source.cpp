// The source side of XDND (version 5): Enter with the offered types, Position for each pointer
// motion and waiting for the target's Status, Drop on release, the data served through the
// XdndSelection, and waiting for Finished.
#include "tests/ui/support/x_drag_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/ui/support/x_windows.h"

namespace varkello::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Plays a whole drag and drop from a window of its own, in one thread. DragTo makes pointer events
// with XTest, waits until each comes back on the source's connection, and hands it to a Drag,
// which talks to the window under the pointer. Drag keeps the current target and whether it last
// accepted; the drop depends on both. All waiting goes through TakePending, which also answers
// requests for the data, so the target is served whatever the source is waiting for at that
// moment.
constexpr int kSourceX = 20;
constexpr int kSourceY = 20;
constexpr int kSourceSize = 60;
constexpr int kSteps = 12;
constexpr long kVersion = 5;

Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

struct Atoms {
  explicit Atoms(Display* d)
      : aware(Intern(d, "XdndAware")),
        selection(Intern(d, "XdndSelection")),
        enter(Intern(d, "XdndEnter")),
        position(Intern(d, "XdndPosition")),
        status(Intern(d, "XdndStatus")),
        leave(Intern(d, "XdndLeave")),
        drop(Intern(d, "XdndDrop")),
        finished(Intern(d, "XdndFinished")),
        copy(Intern(d, "XdndActionCopy")),
        targets(Intern(d, "TARGETS")),
        uriList(Intern(d, "text/uri-list")),
        utf8(Intern(d, "UTF8_STRING")),
        plain(Intern(d, "text/plain")) {}
  Atom aware, selection, enter, position, status, leave, drop, finished, copy, targets, uriList,
      utf8, plain;
};

// One drag in progress: the events of the source's connection, answered as they come.
class Drag {
 public:
  Drag(Display* display, Window source, const Atoms& atoms, const std::vector<std::string>& uris,
       Offer offer)
      : d_(display), source_(source), a_(atoms), offer_(offer) {
    // A uri-list ends each line with CR LF, plain text with LF alone, so the two forms are built
    // apart and Serve picks one by the requested type.
    for (const std::string& uri : uris) {
      uriList_ += uri + "\r\n";
      text_ += uri + "\n";
    }
  }

  // Takes events until one satisfies match (true, the event in found) or the time is up (false);
  // requests for the data are served meanwhile.
  bool WaitFor(const std::function<bool(const XEvent&)>& match, XEvent* found = nullptr,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
      // Pending events are looked at before the clock, so an event that has already arrived is
      // found even when the time is up.
      if (TakePending(match, found)) return true;
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Takes the events that have arrived by now, as WaitFor does, without waiting for more.
  bool TakePending(const std::function<bool(const XEvent&)>& match, XEvent* found = nullptr) {
    while (XPending(d_) > 0) {
      XEvent event;
      XNextEvent(d_, &event);
      // Served before match is asked, so that a match can already see the effect in requested_.
      // Events that do not match are dropped, not kept for a later wait.
      if (event.type == SelectionRequest) Serve(event.xselectionrequest);
      if (match(event)) {
        if (found != nullptr) *found = event;
        return true;
      }
    }
    return false;
  }

  bool IsMessage(const XEvent& event, Atom type) const {
    return event.type == ClientMessage && event.xclient.message_type == type;
  }

  // The deepest window under the root point that takes drops, or none.
  Window AwareWindowAt(int x, int y) const {
    const Window root = DefaultRootWindow(d_);
    Window current = root;
    // Goes down one level at a time, from the root through a window manager's frame, for instance,
    // to the client window inside it. It ends at the first aware window on the way, or with none
    // when there is no child under the point.
    while (true) {
      Window child = 0;
      int childX = 0;
      int childY = 0;
      if (!XTranslateCoordinates(d_, root, current, x, y, &childX, &childY, &child) || child == 0) {
        return 0;
      }
      if (child != source_ && IsAware(child)) return child;
      current = child;
    }
  }

  void Send(Window target, Atom type, long l1, long l2, long l3, long l4) {
    SendClientMessage(d_, target, type, {static_cast<long>(source_), l1, l2, l3, l4});
  }

  // Follows the pointer to a new root point: Enter and Leave as the target changes, then Position
  // and the target's Status to it.
  void MovedTo(int x, int y, Time time) {
    const Window under = AwareWindowAt(x, y);
    // Enter is sent once for each new target, and the old one gets Leave first. An earlier
    // acceptance does not carry over to the new target.
    if (under != target_) {
      if (target_ != 0) Send(target_, a_.leave, 0, 0, 0, 0);
      target_ = under;
      accepted_ = false;
      if (target_ != 0) {
        const Atom first = offer_ == Offer::AddressesAndText ? a_.uriList : 0;
        // The version sits in the top byte: 5 << 24 is 0x05000000. The lowest bit stays 0, which
        // says that the three types in this message are the whole list; an empty place is 0.
        Send(target_, a_.enter, kVersion << 24, static_cast<long>(first),
             static_cast<long>(a_.utf8), static_cast<long>(a_.plain));
      }
    }
    if (target_ == 0) return;
    // The root point is packed into one value, x in the upper 16 bits: (300, 200) becomes
    // 0x012C00C8.
    Send(target_, a_.position, 0, (static_cast<long>(x) << 16) | y, static_cast<long>(time),
         static_cast<long>(a_.copy));
    XEvent status{};
    // The source waits for the answer before it takes the next motion, so there is one Position
    // under way at a time. No Status in time counts as a refusal; bit 0 of the answer means the
    // target would take the drop.
    accepted_ =
        WaitFor([&](const XEvent& event) { return IsMessage(event, a_.status); }, &status) &&
        (status.xclient.data.l[1] & 1) != 0;
  }

  DropOutcome Dropped(Time time, const DropWatcher& meanwhile) {
    DropOutcome outcome;
    outcome.accepted = accepted_;
    if (target_ == 0) return outcome;
    // A target that refused gets Leave in place of Drop, so that it can end its side of the drag.
    if (!accepted_) {
      Send(target_, a_.leave, 0, 0, 0, 0);
      return outcome;
    }
    Send(target_, a_.drop, 0, static_cast<long>(time), 0, 0);
    const auto isFinished = [&](const XEvent& event) { return IsMessage(event, a_.finished); };
    XEvent finished{};
    if (meanwhile) {
      // The target has what it asked for (or has answered without asking) before meanwhile runs.
      outcome.finished =
          WaitFor(
              [&](const XEvent& event) {
                // A request ends this wait only once requested_ is set, which Serve does for real
                // data and not for a TARGETS query.
                return isFinished(event) || (event.type == SelectionRequest && !requested_.empty());
              },
              &finished) &&
          isFinished(finished);
      meanwhile([&] {
        // Brings in what the server has sent so far. The check then goes through TakePending, so
        // further requests are also served while meanwhile runs, and a Finished that it takes is
        // remembered for the code below.
        XSync(d_, False);
        if (!outcome.finished) outcome.finished = TakePending(isFinished, &finished);
        return outcome.finished;
      });
    }
    // Skipped when Finished has been taken already: it comes once, and a second wait would last
    // until its timeout.
    if (!outcome.finished) outcome.finished = WaitFor(isFinished, &finished);
    outcome.succeeded = outcome.finished && (finished.xclient.data.l[1] & 1) != 0;
    outcome.requestedTarget = requested_;
    return outcome;
  }

 private:
  bool IsAware(Window window) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The version number is not used, only whether the property holds an item of type ATOM. A
    // window without the property gives a count of 0.
    const bool aware = XGetWindowProperty(d_, window, a_.aware, 0, 1, False, XA_ATOM, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    // Xlib can return a buffer even when the count is 0, so freeing it does not depend on the
    // result.
    if (data != nullptr) XFree(data);
    return aware;
  }

  void Serve(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // A property of 0 in the reply means refusal. It stays so unless a branch below has stored the
    // data.
    reply.xselection.property = 0;
    // Old clients may leave the property unset; the convention is then to use the target's name
    // for it.
    const Atom property = request.property != 0 ? request.property : request.target;
    if (request.target == a_.targets) {
      const Atom offered[] = {a_.targets, a_.uriList, a_.utf8, a_.plain};
      XChangeProperty(d_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 4);
      reply.xselection.property = property;
    } else if ((request.target == a_.uriList && offer_ == Offer::AddressesAndText) ||
               request.target == a_.utf8 || request.target == a_.plain) {
      const std::string& data = request.target == a_.uriList ? uriList_ : text_;
      XChangeProperty(d_, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
      reply.xselection.property = property;
      // Recorded by name for the outcome; when the target asks several times, the last form served
      // remains.
      char* name = XGetAtomName(d_, request.target);
      requested_ = name;
      XFree(name);
    }
    XSendEvent(d_, request.requestor, False, NoEventMask, &reply);
    XFlush(d_);
  }

  Display* d_;
  Window source_;
  // A reference, so the atoms must outlive the drag; DragTo declares them first.
  const Atoms& a_;
  std::string uriList_;
  std::string text_;
  Offer offer_;
  Window target_ = 0;
  bool accepted_ = false;
  std::string requested_;
};

}  // namespace

XDragSource::XDragSource(std::vector<std::string> uris, Offer offer)
    : uris_(std::move(uris)), offer_(offer) {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
  XSetWindowAttributes attributes{};
  // No window manager may move the window, because DragTo works out the press point from the
  // constants.
  attributes.override_redirect = True;
  attributes.event_mask =
      ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | StructureNotifyMask;
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), kSourceX, kSourceY, kSourceSize,
                          kSourceSize, 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(display_, window_);
  XEvent mapped;
  // The window has to be on screen before DragTo presses over it, or the press would go to
  // whatever lies below.
  XWindowEvent(display_, window_, StructureNotifyMask, &mapped);
  while (mapped.type != MapNotify) XWindowEvent(display_, window_, StructureNotifyMask, &mapped);
}

XDragSource::~XDragSource() {
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

DropOutcome XDragSource::DragTo(int rootX, int rootY, const DropWatcher& meanwhile) {
  const Atoms atoms(display_);
  Drag drag(display_, window_, atoms, uris_, offer_);
  // The middle of the window: 20 + 60 / 2 = 50.
  const int startX = kSourceX + kSourceSize / 2;
  const int startY = kSourceY + kSourceSize / 2;
  XTestFakeMotionEvent(display_, -1, startX, startY, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XFlush(display_);
  XEvent pressed{};
  if (!drag.WaitFor([](const XEvent& event) { return event.type == ButtonPress; }, &pressed)) {
    throw std::runtime_error("the drag source did not see its button pressed");
  }
  // Ownership is taken with the time of the press and before the first Enter, so that a target can
  // ask for the data at once.
  XSetSelectionOwner(display_, atoms.selection, window_, pressed.xbutton.time);
  // The press's own grab sends every motion to the source, as it does for a file manager.
  for (int step = 1; step <= kSteps; ++step) {
    // Multiplied before it is divided, so that the last step lands exactly on the goal: from 50 to
    // 650, step 1 gives 100 and step 12 gives 650.
    const int x = startX + (rootX - startX) * step / kSteps;
    const int y = startY + (rootY - startY) * step / kSteps;
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
    XEvent moved{};
    if (drag.WaitFor([](const XEvent& event) { return event.type == MotionNotify; }, &moved)) {
      // The point and the time come from the event itself, so the target is told what the server
      // reported.
      drag.MovedTo(moved.xmotion.x_root, moved.xmotion.y_root, moved.xmotion.time);
    }
  }
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XFlush(display_);
  XEvent released{};
  if (!drag.WaitFor([](const XEvent& event) { return event.type == ButtonRelease; }, &released)) {
    throw std::runtime_error("the drag source did not see its button released");
  }
  return drag.Dropped(released.xbutton.time, meanwhile);
}

}  // namespace varkello::testing
