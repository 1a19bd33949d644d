// A drag source of the test's own, on an X connection of its own, as a file manager is: a small
// window from which the first button drags, through the XDND protocol, the given addresses as
// text/uri-list and as text (UTF8_STRING, text/plain). The pointer and the button are moved with
// XTest, so the target sees the drag a person would make.
#pragma once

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

class XDragSource {
 public:
  explicit XDragSource(std::vector<std::string> uris, Offer offer = Offer::AddressesAndText);
  ~XDragSource();
  XDragSource(const XDragSource&) = delete;
  XDragSource& operator=(const XDragSource&) = delete;

  // Presses the button over the source, moves the pointer in steps to the root point and releases
  // it there.
  DropOutcome DragTo(int rootX, int rootY);

 private:
  _XDisplay* display_;
  unsigned long window_ = 0;
  std::vector<std::string> uris_;
  Offer offer_;
};

}  // namespace varkello::testing
