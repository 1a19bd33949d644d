// The application object over GTK's main loop.
#include "ui/components/application.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "ui/components/event_guard.h"

namespace varkello::ui {

// Keeps the program's one application object, built on the first call, and drives GTK through it.
// Initialize must succeed before forms are created; Run then shows the first form and stays in the
// event loop until its window is destroyed. Failure messages pass through ErrorDialogText into a
// box over that window, where Abort ends the process.
TApplication& Application() {
  static TApplication application;
  return application;
}

void TApplication::Initialize(int& argc, char**& argv) {
  if (!gtk_init_check(&argc, &argv)) {
    throw std::runtime_error(
        "cannot open the X display; this program needs an X display (is DISPLAY set?)");
  }
}

void TApplication::SetTitle(std::string_view title) {
  title_ = title;
  g_set_application_name(title_.c_str());
}

ScreenScale TApplication::Scale() const {
  return scaled_ ? ScreenScale(ScreenDpi()) : ScreenScale();
}

void TApplication::Run() {
  TForm* main = MainForm();
  if (main == nullptr) return;
  g_signal_connect(main->Window(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  main->Show();
  // The form may have closed while being shown; its "destroy" would then be past, and nothing
  // would end the loop.
  if (!main->IsClosed()) gtk_main();
}

std::string ErrorDialogText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && text.back() != '.') text += '.';
  return text +
         "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.";
}

ErrorChoice TApplication::ShowException(std::string_view message) {
  return ShowErrorBox(MainWindow(), title_, ErrorDialogText(message));
}

void TApplication::HandleException(std::string_view message) noexcept {
  if (ShowException(message) == ErrorChoice::Abort) {
    // Ends at once: the main window is not asked, and nothing else is shown.
    std::fflush(nullptr);
    // _Exit runs no destructors or exit handlers and need not flush open streams, hence the flush
    // before it.
    std::_Exit(EXIT_SUCCESS);
  }
}

}  // namespace varkello::ui
