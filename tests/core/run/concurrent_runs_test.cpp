// Runs beside each other and beside forecasts, as a cron job meets a window that forecasts after
// every edit: a look never fails a run, and two runs into one folder name each other as runs.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/base/failure.h"
#include "core/files/folder_lock.h"
#include "core/run/split_and_save.h"
#include "core/run/split_plan.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

// Forecasts in a loop take and give back the folder's lock and each existing file's, as the
// window's forecast does after every edit; the runs beside them wait such a look out.
TEST(ConcurrentRuns, ForecastsInALoopNeverFailARun) {
  testing::TempDirectory root;
  const std::string out = root / "o";
  SplitAndSave(".", "a.b.c", out, "f", "");
  std::atomic<bool> done = false;
  std::atomic<int> plans = 0;
  std::thread forecasts([&] {
    while (!done) {
      try {
        PlanSplit(".", "a.b.c", out, "f", "");
      } catch (const Failure&) {  // a run is writing: the forecast says so, and looks again
      }
      ++plans;
    }
  });
  int failures = 0;
  std::string firstFailure;
  int plansDuringRuns = 0;
  for (int run = 0; run < 300; ++run) {
    const int before = plans;
    try {
      SplitAndSave(".", "x.y.z", out, "f", "");
    } catch (const Failure& failure) {
      if (failures++ == 0) firstFailure = failure.what();
    }
    if (plans > before) ++plansDuringRuns;
  }
  done = true;
  forecasts.join();
  EXPECT_EQ(failures, 0) << firstFailure;
  EXPECT_GT(plansDuringRuns, 30) << "the forecasts hardly overlapped the runs";
}

// Two runs into one folder at once: the one refused says another run is writing, never that
// another process holds the folder.
TEST(ConcurrentRuns, TwoRunsNameEachOtherAsRuns) {
  testing::TempDirectory root;
  const std::string out = root / "o";
  SplitAndSave(".", "a", out, "f", "");
  std::string text;
  for (int k = 0; k < 50; ++k) text += "Satz " + std::to_string(k) + ".";
  std::atomic<int> refused = 0;
  std::atomic<int> misnamed = 0;
  std::string misnamedMessage;
  const auto runs = [&] {
    for (int run = 0; run < 150; ++run) {
      try {
        SplitAndSave(".", text, out, "f", "");
      } catch (const Failure& failure) {
        ++refused;
        if (std::string(failure.what()) != AnotherRunMessage(out)) {
          if (misnamed++ == 0) misnamedMessage = failure.what();
        }
      }
    }
  };
  std::thread other(runs);
  runs();
  other.join();
  EXPECT_EQ(misnamed, 0) << misnamedMessage;
  EXPECT_GT(refused, 0) << "the runs never met";
}

}  // namespace
}  // namespace varkello
