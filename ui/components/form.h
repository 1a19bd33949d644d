// A window built from its stored design.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/components/control.h"
#include "ui/components/form_design.h"
#include "ui/components/gobject_ptr.h"
#include "ui/components/screen_scale.h"

namespace varkello::ui {

// A form's event handlers, found by the names its design gives.
struct NamedHandler {
  std::string_view name;
  std::function<void()> handler;
};

// Input that came while a form's input was blocked, in its order; dropped unless handed back.
class KeptInput {
 public:
  KeptInput() = default;
  ~KeptInput() { Drop(); }
  KeptInput(KeptInput&& other) noexcept : events_(std::exchange(other.events_, {})) {}
  KeptInput& operator=(KeptInput&& other) noexcept;
  KeptInput(const KeptInput&) = delete;
  KeptInput& operator=(const KeptInput&) = delete;

  // Keeps a copy of event.
  void Add(const GdkEvent* event);
  // Puts the input back into the event queue, to be handled as if it came now.
  void HandBack();

 private:
  void Drop() noexcept;
  std::vector<GdkEvent*> events_;  // copies, owned
};

class TForm {
 public:
  // Builds the window and every control of design at the given scale. Fails with
  // std::logic_error when the design names a handler or control that does not exist.
  TForm(const FormDesign& design, ScreenScale scale, std::span<const NamedHandler> handlers);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  GtkWindow* Window() const { return GTK_WINDOW(window_.Get()); }
  // Whether the window was closed (and so destroyed).
  bool IsClosed() const { return destroyed_; }
  void Show();
  // Closes (and so destroys) the window.
  void Close();
  // While input is blocked, keys, clicks and scrolling in the window do not reach its controls; a
  // request to close it still reaches AskToClose. The input is kept in its order, as input typed
  // ahead of a short job belongs after it, until it is dropped or the block ends.
  void BlockInput();
  // The input kept so far, and any more until the block ends, goes nowhere: the user has been
  // shown that the window is busy.
  void DropKeptInput();
  // Ends the block and gives what it kept.
  KeptInput UnblockInput();

  // Holds the form open while it lives: a job, a message box, a chooser or a menu over the form.
  // A close asked meanwhile waits until the last of them has ended (a box answered, a job ended
  // and its finish done); then the form closes, from the event loop.
  class Busy {
   public:
    explicit Busy(TForm& form);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    TForm& form_;
  };
  // A close asked by the frame (or here): the form closes once nothing holds it open, and running
  // work is asked to stop meanwhile.
  void AskToClose();
  bool CloseAsked() const { return closeAsked_; }
  // How the running job is stopped when a close is asked; empty while none runs.
  void SetWorkStopper(std::function<void()> stop) { stopWork_ = std::move(stop); }
  // Whether a job runs: one is set a stopper while it runs (see StartJob).
  bool RunsAJob() const { return static_cast<bool>(stopWork_); }
  // The form whose window that is; null for any other window.
  static TForm* Of(GtkWindow* window);
  // Told of every key pressed in the window before the control with the focus; true when it
  // handled the key, which then goes no further.
  std::function<bool(guint keyval, GdkModifierType modifiers)> OnKeyDown;

  // The control of that name and kind; std::logic_error when the design has no such control.
  template <typename Control>
  Control& FindControl(std::string_view name) const {
    auto* control = dynamic_cast<Control*>(FindAnyControl(name));
    if (control == nullptr) {
      throw std::logic_error("form design has no control " + std::string(name) +
                             " of the expected kind");
    }
    return *control;
  }

 private:
  TControl* FindAnyControl(std::string_view name) const;
  void PlaceControls(const FormDesign& design, ScreenScale scale);
  void ConnectEvents(const FormDesign& design, std::span<const NamedHandler> handlers);
  void SetFocusOrder(const FormDesign& design);
  void RelateLabels(const FormDesign& design);

  void CloseOnceIdle();
  // GTK drops a window manager's close request for a window while another window (a message box,
  // the error dialog, a chooser, a menu) holds the grab, before any handler of ours could see it.
  // Such a close is asked of the form instead, which closes once the box is answered.
  static GdkFilterReturn KeepCloseRequests(GdkXEvent* native, GdkEvent*, gpointer form);

  GObjectPtr<GtkWidget> window_;
  bool destroyed_ = false;
  int busy_ = 0;
  bool closeAsked_ = false;
  std::function<void()> stopWork_;
  guint closeCheck_ = 0;
  bool inputBlocked_ = false;
  GtkWidget* fixed_;      // owned by the window
  GtkWidget* inputSink_;  // owned by fixed_: takes the window's input while it is blocked
  bool keepingInput_ = false;
  KeptInput keptInput_;
  std::map<std::string, std::unique_ptr<TControl>, std::less<>> controls_;
};

}  // namespace varkello::ui
