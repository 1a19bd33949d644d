// The fixture of the end-to-end tests: the real program started in a fresh working directory, its
// main window found on the test's own X connection, and real input through XTest.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/temp_directory.h"
#include "tests/ui/support/design_places.h"
#include "tests/ui/support/running_program.h"
#include "tests/ui/support/x_input.h"
#include "tests/ui/support/x_windows.h"

namespace varkello::testing {

// Places on the main window at 96 dpi, relative to its client area.
inline const Point kMemo = CentreOf("Memo1");
inline const Point kMemoFirstCharacter = InsideOf("Memo1", 3, 8);
inline const Point kEdit2 = CentreOf("Edit2");  // the directory field
inline const Point kButton1 = CentreOf("Button1");
inline const Point kLabel4 = InsideOf("Label4", 21, 7);  // on its caption

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.emplace(VARKELLO_PROGRAM, root.Path());
    main_ = x.WaitForWindow(program_->Pid(), [](const TopLevel& w) {
      return w.title == "Varkello" && w.transientFor == 0;
    });
    ASSERT_TRUE(main_.has_value()) << "the main window did not appear";
  }

  Point OnMain(Point at) const { return {main_->x + at.x, main_->y + at.y}; }
  void ClickOnMain(Point at) {
    const Point onScreen = OnMain(at);
    input.ClickAt(onScreen.x, onScreen.y);
  }

  // A window of the program kept above the main window (a message box, a chooser), by its title.
  std::optional<TopLevel> WaitForBox(const std::string& title) {
    return x.WaitForWindow(
        program_->Pid(),
        [&](const TopLevel& w) { return w.transientFor == main_->id && w.title == title; },
        Patience(std::chrono::milliseconds(10000)));
  }

  // No window is kept above the main window any more (GTK's own off-screen helper windows, such
  // as the one it keeps after a drop, do not count).
  bool BoxesGone() {
    return WaitUntil(
        [&] {
          for (const TopLevel& w : x.WindowsOf(program_->Pid())) {
            if (w.transientFor == main_->id) return false;
          }
          return true;
        },
        Patience(std::chrono::milliseconds(10000)));
  }

  // Answers a box with Return, which takes its default button, and waits until it has gone.
  bool AnswerWithReturn(const TopLevel& box) {
    input.MoveTo(box.x + box.width / 2, box.y + box.height / 2);
    input.PressKey(XK_Return);
    return BoxesGone();
  }

  TempDirectory root;
  XConnection x;
  XInput input{x.Display()};
  std::optional<RunningProgram> program_;
  std::optional<TopLevel> main_;
};

}  // namespace varkello::testing
