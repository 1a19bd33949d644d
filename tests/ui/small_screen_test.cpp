// A small screen at a high resolution, as on a laptop: 1280×720 at 144 dpi, with a window
// manager and a panel. The scaled window is taller than the work area the panel leaves.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/ui/support/main_window_test.h"
#include "tests/ui/support/x_desktop.h"

namespace varkello::testing {
namespace {

using std::chrono::milliseconds;

constexpr int kPanelHeight = 48;

// The window fits the work area, can be made smaller still, and every control is reached by
// scrolling the client area: "Felder leeren" at the very bottom, then the button.
TEST(SmallScreen, WindowFitsTheWorkAreaAndScrollsToEveryControl) {
  if (!WindowManager::Available()) GTEST_SKIP() << "no window manager (openbox) installed";
  TempDirectory root;
  XConnection x;
  const auto [screenWidth, screenHeight] = x.ScreenSize();
  // The panel is there before the manager starts, which takes in every window it finds; one
  // mapped while the manager is still setting itself up could be missed.
  Panel panel(x.Display(), kPanelHeight);
  const int workHeight = screenHeight - kPanelHeight;
  WindowManager manager;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<long> area = x.RootCardinals("_NET_WORKAREA");
        return area.size() >= 4 && area[3] == workHeight;
      },
      Patience(milliseconds(10000))))
      << "the window manager did not start, or took no strip for the panel";

  RunningProgram program(VARKELLO_PROGRAM, root.Path());
  std::optional<TopLevel> main;
  ASSERT_TRUE(WaitUntil(
      [&] {
        main.reset();
        for (const TopLevel& w : x.WindowsOf(program.Pid())) {
          if (w.title == "Varkello" && w.transientFor == 0 && w.frame.top > 0) main = w;
        }
        return main.has_value();
      },
      Patience(milliseconds(20000))))
      << "the main window did not appear in a frame";

  EXPECT_GE(main->x - main->frame.left, 0);
  EXPECT_GE(main->y - main->frame.top, 0);
  EXPECT_LE(main->x + main->width + main->frame.right, screenWidth);
  EXPECT_LE(main->y + main->height + main->frame.bottom, workHeight)
      << "the window reaches under the panel";
  EXPECT_LT(x.MinimumHeight(main->id).value_or(0), main->height)
      << "the window cannot be made smaller";

  // The wheel over an empty part of the window scrolls the client area to its end, so that the
  // design's bottom edge is the window's: a place of the design lies so far above it, scaled.
  XInput input(x.Display());
  const int emptyX = main->x + main->width - 60;
  const int emptyY = main->y + main->height - 60;
  // Each click below must land where the content is by then: the window's picture has to change
  // and come to rest before the next.
  const auto pictureChanges = [&](const std::function<void()>& action) {
    const std::size_t before = x.PictureOf(main->id);
    action();
    std::size_t last = before;
    int steady = 0;
    return WaitUntil([&] {
      const std::size_t now = x.PictureOf(main->id);
      steady = now == last ? steady + 1 : 0;
      last = now;
      return now != before && steady >= 5;
    });
  };
  ASSERT_TRUE(pictureChanges([&] {
    for (int k = 0; k < 30; ++k) input.ClickAt(emptyX, emptyY, 5);
  })) << "the wheel did not scroll the client area";
  const auto atScrolledEnd = [&](Point design) {
    constexpr double kScale = 144.0 / 96.0;
    return Point{main->x + static_cast<int>(design.x * kScale),
                 main->y + main->height -
                     static_cast<int>((ui::kForm1Design.clientHeight - design.y) * kScale)};
  };
  ASSERT_TRUE(pictureChanges([&] {
    const Point label = atScrolledEnd(kLabel4);
    input.ClickAt(label.x, label.y);
  })) << "\"Felder leeren\" was not reached: no field was emptied";
  // With the delimiter emptied, the button's click fails: the error dialog, not the completion.
  const Point button = atScrolledEnd(kButton1);
  input.ClickAt(button.x, button.y);
  const std::optional<TopLevel> box = x.WaitForWindow(
      program.Pid(), [&](const TopLevel& w) { return w.transientFor == main->id; },
      Patience(milliseconds(10000)));
  ASSERT_TRUE(box.has_value()) << "no box after the button's click";
  EXPECT_EQ(box->title, "Varkello") << "the completion box: \"Felder leeren\" was not reached";
}

}  // namespace
}  // namespace varkello::testing
