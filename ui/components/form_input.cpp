// A form's input while it is blocked: kept for handing back, or dropped.
#include "ui/components/form.h"

#include <utility>

namespace varkello::ui {

// Kept events are owned copies: BlockInput starts the grab, Add copies events in, and UnblockInput
// ends the grab and moves them to its caller, to be requeued or freed.
KeptInput& KeptInput::operator=(KeptInput&& other) noexcept {
  if (this != &other) {
    Drop();
    events_ = std::exchange(other.events_, {});
  }
  return *this;
}

void KeptInput::Add(const GdkEvent* event) { events_.push_back(gdk_event_copy(event)); }

void KeptInput::HandBack() {
  for (GdkEvent* event : std::exchange(events_, {})) {
    gdk_event_put(event);  // puts a copy
    gdk_event_free(event);
  }
}

void KeptInput::Drop() noexcept {
  for (GdkEvent* event : std::exchange(events_, {})) gdk_event_free(event);
}

void TForm::BlockInput() {
  // Blocks do not nest: one UnblockInput ends the block however often this was called.
  if (inputBlocked_ || destroyed_) return;
  inputBlocked_ = true;
  keepingInput_ = true;
  gtk_grab_add(inputSink_);
}

void TForm::DropKeptInput() {
  // The grab stays, so the form remains blocked until UnblockInput.
  keepingInput_ = false;
  keptInput_ = KeptInput();
}

// A job's end calls this twice, in Ended and in ~Job; the second call finds no block and returns
// an empty set.
KeptInput TForm::UnblockInput() {
  keepingInput_ = false;
  if (inputBlocked_ && !destroyed_) gtk_grab_remove(inputSink_);
  inputBlocked_ = false;
  return std::exchange(keptInput_, KeptInput());
}

}  // namespace varkello::ui
