// The GUI tests run inside a GTK program: the application object is set up as the program's entry
// sets it up, with the main window shown, before the tests run. CTest runs each test in a program
// of its own; listing them needs no window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "tests/ui/support/gtk_driver.h"
#include "ui/components/application.h"
#include "ui/window/unit1.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  using namespace varkello::ui;
  Application().Initialize(argc, argv);
  Application().SetTitle("Varkello");
  Application().SetScaled(true);
  Form1 = &Application().CreateForm<TForm1>();
  varkello::testing::ShowAndFocus(Form1->Window());
  return RUN_ALL_TESTS();
}
