// The application object: title, scaling, the main form, the event loop, and the error dialog
// for failures that event handlers let out.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/components/form.h"
#include "ui/components/message_box.h"
#include "ui/components/screen_scale.h"

namespace varkello::ui {

class TApplication {
 public:
  // Sets up the toolkit. Throws std::runtime_error when no X display can be opened.
  void Initialize(int& argc, char**& argv);

  const std::string& Title() const { return title_; }
  void SetTitle(std::string_view title);
  // Scaling by screen resolution: forms created afterwards are scaled by screen dpi / 96.
  void SetScaled(bool scaled) { scaled_ = scaled; }
  ScreenScale Scale() const;

  // Creates a form; the first one created is the main form and is shown by Run.
  template <typename Form>
  Form& CreateForm() {
    auto form = std::make_unique<Form>(Scale());
    Form& created = *form;
    forms_.push_back(std::move(form));
    return created;
  }
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  // The main form's window, which message boxes are kept above; null before there is one.
  GtkWindow* MainWindow() const { return forms_.empty() ? nullptr : forms_.front()->Window(); }

  // Shows the main form and runs the event loop until the main form is closed.
  void Run();

  // The error dialog for message, built as ShowException builds it; ends the program with exit
  // status 0 when the user chooses Abort.
  void HandleException(std::string_view message) noexcept;
  ErrorChoice ShowException(std::string_view message);

 private:
  std::string title_;
  bool scaled_ = false;
  std::vector<std::unique_ptr<TForm>> forms_;
};

// The program's one application object.
TApplication& Application();

// The text of the error dialog: the message with a full stop appended when it lacks one, an
// empty line, and the two lines that explain OK and Abort.
std::string ErrorDialogText(std::string_view message);

}  // namespace varkello::ui
