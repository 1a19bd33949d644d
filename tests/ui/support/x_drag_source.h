// A drag source of the test's own, on an X connection of its own, as a file manager is: a small
// window from which the first button drags, through the XDND protocol, the given addresses as
// text/uri-list and as text (UTF8_STRING, text/plain). The pointer and the button are moved with
// XTest, so the target sees the drag a person would make.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace varkello::testing {

struct DropOutcome {
  bool accepted = false;        // the target's last status before the drop accepted it
  bool finished = false;        // the target said it was done with the drop
  bool succeeded = false;       // … and that it took what was dropped
  std::string requestedTarget;  // the form the target asked the data in
};

// What the source offers: the addresses as a list and as text, as file managers do, or only the
// text, as an editor does for a selection.
enum class Offer { AddressesAndText, TextOnly };

// Runs once the target has been given what it asked for, before the source waits for its answer;
// answered tells whether the target has answered the drop by now.
using DropWatcher = std::function<void(const std::function<bool()>& answered)>;

class XDragSource {
 public:
  explicit XDragSource(std::vector<std::string> uris, Offer offer = Offer::AddressesAndText);
  ~XDragSource();
  XDragSource(const XDragSource&) = delete;
  XDragSource& operator=(const XDragSource&) = delete;

  // Presses the button over the source, moves the pointer in steps to the root point and releases
  // it there. meanwhile, when given, runs between the drop and the wait for the target's answer.
  DropOutcome DragTo(int rootX, int rootY, const DropWatcher& meanwhile = {});

 private:
  _XDisplay* display_;
  unsigned long window_ = 0;
  std::vector<std::string> uris_;
  Offer offer_;
};

}  // namespace varkello::testing
