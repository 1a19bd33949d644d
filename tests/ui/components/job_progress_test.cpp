// A job's hold on the window's input: what is typed before the job shows itself comes after it,
// as it would in a program that did the work at once; what is typed at its window goes nowhere.
// The work waits for the test, so the job is running while the keys arrive.
#include "ui/components/job_progress.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/ui/support/gtk_driver.h"
#include "ui/window/unit1.h"

namespace varkello::ui {
namespace {

// The job's own window: kept above the form, and not a message box.
bool ProgressWindowShown() {
  bool shown = false;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    shown = shown || (gtk_window_get_transient_for(window) == Form1->Window() &&
                      !GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_mapped(GTK_WIDGET(window)));
  }
  g_list_free(toplevels);
  return shown;
}

// A job whose work waits until the test lets it end. Destroyed, it lets the work end and waits for
// the job's end, so that a test that failed midway leaves no job behind for the next.
class HeldJob {
 public:
  // then runs when the job finishes.
  explicit HeldJob(std::chrono::milliseconds quietStart, std::function<void()> then = {})
      : state_(std::make_shared<State>()) {
    std::shared_future<void> released = state_->release.get_future().share();
    started_ = StartJob(
        *Form1,
        {[](const JobState&, auto) { return std::string("Arbeite"); }, "Abbrechen", quietStart},
        [released](JobState&) { released.wait(); },
        [state = state_, then = std::move(then)](const JobEnd&) {
          state->ended = true;
          state->textAtEnd = std::string(Form1->Memo1.Text().View());
          if (then) then();
        });
  }
  ~HeldJob() {
    Release();
    if (started_) testing::ProcessEventsUntil([state = state_] { return state->ended; });
  }
  HeldJob(const HeldJob&) = delete;
  HeldJob& operator=(const HeldJob&) = delete;

  // Lets the work end and waits until the job has ended and what it handed back was handled.
  bool Finish() {
    Release();
    return testing::ProcessEventsUntil([this] { return state_->ended; }) &&
           testing::ProcessEventsSoFar();
  }
  const std::string& TextAtEnd() const { return state_->textAtEnd; }
  // False when the form refused it: another job ran.
  bool Started() const { return started_; }
  bool Ended() const { return state_->ended; }

 private:
  // Shared with the job, which may outlive a test that gave up on it.
  struct State {
    std::promise<void> release;
    bool released = false;
    bool ended = false;
    std::string textAtEnd;
  };
  void Release() {
    if (state_->released) return;
    state_->released = true;
    state_->release.set_value();
  }

  std::shared_ptr<State> state_;
  bool started_ = false;
};

class JobInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ShowAndFocus(Form1->Window());
    Form1->Memo1.SetText("");
    gtk_widget_grab_focus(Form1->Memo1.ContentWidget());
  }
};

TEST_F(JobInputTest, KeysTypedBeforeTheJobShowsItselfGoInAfterIt) {
  HeldJob job(std::chrono::hours(1));
  testing::Input().Type("ab");
  ASSERT_TRUE(testing::ProcessEventsSoFar());
  EXPECT_EQ(Form1->Memo1.Text().View(), "") << "the keys reached the text area during the job";
  ASSERT_TRUE(job.Finish());
  EXPECT_EQ(job.TextAtEnd(), "");
  EXPECT_EQ(Form1->Memo1.Text().View(), "ab");
  EXPECT_FALSE(ProgressWindowShown());
}

// A job that starts another as it finishes (a question answered, then the work asked for): what
// comes during the second is kept for after the second.
TEST_F(JobInputTest, KeysTypedDuringAJobStartedByAnotherGoInAfterIt) {
  std::optional<HeldJob> second;
  HeldJob first(std::chrono::hours(1), [&] { second.emplace(std::chrono::hours(1)); });
  ASSERT_TRUE(first.Finish());
  ASSERT_TRUE(second.has_value());
  testing::Input().Type("ab");
  ASSERT_TRUE(testing::ProcessEventsSoFar());
  EXPECT_EQ(Form1->Memo1.Text().View(), "");
  ASSERT_TRUE(second->Finish());
  EXPECT_EQ(Form1->Memo1.Text().View(), "ab");
}

TEST_F(JobInputTest, KeysTypedWhileTheJobShowsItselfGoNowhere) {
  HeldJob job(std::chrono::milliseconds(0));
  testing::Input().Type("a");  // before the window: dropped with everything once it shows
  ASSERT_TRUE(testing::ProcessEventsUntil(ProgressWindowShown));
  testing::Input().Type("b");
  ASSERT_TRUE(testing::ProcessEventsSoFar());
  ASSERT_TRUE(job.Finish());
  EXPECT_EQ(Form1->Memo1.Text().View(), "");
}

// A second job while one runs (a drop that arrived as it began) is refused: it never runs, and the
// first stays the one that a close stops.
TEST_F(JobInputTest, ASecondJobWhileOneRunsIsRefused) {
  HeldJob first(std::chrono::hours(1));
  ASSERT_TRUE(first.Started());
  HeldJob second(std::chrono::hours(1));
  EXPECT_FALSE(second.Started());
  ASSERT_TRUE(first.Finish());
  EXPECT_FALSE(second.Ended());
  HeldJob third(std::chrono::hours(1));
  EXPECT_TRUE(third.Started()) << "the form still counted a job as running";
}

}  // namespace
}  // namespace varkello::ui
