// The program entry: the application object, the main window, the event loop.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ui/components/application.h"
#include "ui/unit1.h"

int main(int argc, char** argv) {
  using namespace varkello::ui;
  try {
    Application().Initialize(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varkello: %s\n", failure.what());
    return EXIT_FAILURE;
  }
  Application().SetTitle("Varkello");
  Application().SetScaled(true);
  Form1 = &Application().CreateForm<TForm1>();
  Application().Run();
  return EXIT_SUCCESS;
}
