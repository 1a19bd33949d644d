// Background work that follows the user's changes: one worker at a time, the older stopped when a
// newer one starts, and none left running once its owner is gone.
#include "ui/components/quiet_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/ui/support/gtk_driver.h"

namespace varkello::ui {
namespace {

using std::chrono::milliseconds;

// Work that runs until it is told to stop, and says what became of it.
struct Endless {
  std::atomic<bool> started{false};
  std::atomic<bool> sawStop{false};
  std::atomic<bool> ended{false};

  TQuietWork::Work Work() {
    return [this](const std::atomic<bool>& stop) -> TQuietWork::Outcome {
      started = true;
      while (!stop) std::this_thread::sleep_for(milliseconds(1));
      sawStop = true;
      ended = true;
      return [] { ADD_FAILURE() << "the outcome of stopped work was shown"; };
    };
  }
};

TEST(QuietWork, ANewerWorkStopsTheOlderAndRunsAlone) {
  TQuietWork quiet(milliseconds(10));
  Endless first;
  quiet.Schedule([&first] { return first.Work(); });
  ASSERT_TRUE(testing::ProcessEventsUntil([&] { return first.started.load(); }));
  bool olderEndedFirst = false;
  bool shown = false;
  quiet.Schedule([&] {
    return [&](const std::atomic<bool>&) -> TQuietWork::Outcome {
      olderEndedFirst = first.ended;
      return [&shown] { shown = true; };
    };
  });
  ASSERT_TRUE(testing::ProcessEventsUntil([&] { return shown; })) << "the newer outcome never came";
  EXPECT_TRUE(first.sawStop);
  EXPECT_TRUE(olderEndedFirst) << "two workers ran at once";
}

TEST(QuietWork, ItsOwnerGoneNoWorkRunsOn) {
  Endless work;
  {
    TQuietWork quiet(milliseconds(10));
    quiet.Schedule([&work] { return work.Work(); });
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return work.started.load(); }));
  }
  EXPECT_TRUE(work.ended) << "the work outlived its owner";
  EXPECT_TRUE(testing::ProcessEventsSoFar());  // an outcome posted meanwhile would fail above
}

}  // namespace
}  // namespace varkello::ui
