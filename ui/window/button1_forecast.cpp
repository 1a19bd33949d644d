// The button's forecast: what a click would do now, counted off the interface thread once the
// fields have been left alone for a moment.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "core/base/failure.h"
#include "core/base/message_catalogue.h"
#include "core/run/prepared_run.h"
#include "core/text/text_check.h"
#include "ui/files/absolute_path.h"
#include "ui/window/click_forecast.h"
#include "ui/files/text_files.h"
#include "ui/window/unit1.h"

namespace varkello::ui {

void TForm1::ForecastButton1Click() {
  button1Forecast_.Schedule([this]() -> TQuietWork::Work {
    // The fields as a click reads them, copied for the worker. A relative directory is named from
    // the working directory, which the user may not know.
    const RunRequest asClicked = ReadRunRequest();
    RunRequest read = asClicked;
    read.directory = AbsolutePath(read.directory, WorkingDirectory());
    auto fields = std::make_shared<const RunRequest>(std::move(read));
    if (session_.pendingFile) return ForecastDirectSplit(fields);
    auto text = std::make_shared<const std::string>(Memo1.Text().View());
    return [this, fields, text, asClicked, encoding = session_.textEncoding](
               const std::atomic<bool>& stop) -> TQuietWork::Outcome {
      std::string hint;
      std::optional<std::int64_t> files;
      try {
        const PreparedRun run = PrepareRunOfTheWindow(*fields);
        TextInMemory whole(*text, encoding, Utf8MarkUnder(run.Rules()));
        StoppableText stoppable(whole, stop);  // a newer forecast ends this one at the next line
        const SplitPlan plan = run.Plan(stoppable);
        files = plan.files;
        hint = ClickForecast(plan, fields->delimiter, fields->rules);
      } catch (const Failure& failure) {
        hint = FailedClickForecast(fields->delimiter, fields->rules, failure.what());
      }
      return [this, hint, files, text, asClicked] {
        Button1.SetHint(hint);
        if (files) session_.RememberCount(asClicked, text, *files);
      };
    };
  });
}

// The waiting file is counted as the click would split it, in one pass over it that also finds
// whether it is UTF-8, for the question the click may have to ask.
TQuietWork::Work TForm1::ForecastDirectSplit(std::shared_ptr<const RunRequest> fields) {
  // A file of gigabytes takes a while: the hint says it is being counted rather than show the
  // count of fields that have changed since.
  const std::string heading =
      Fill(Tr("Splittet „%1“ (%2) direkt."),
           {session_.pendingFile->file.shownName, SizeForPeople(session_.pendingFile->file.size)});
  Button1.SetHint(heading + "\n" + Tr("Zähle …"));
  return [this, fields, heading, file = session_.pendingFile->file,
          encoding = session_.pendingFile->encoding](const std::atomic<bool>& stop) -> TQuietWork::Outcome {
    std::string hint;
    std::optional<TextFindings> findings;
    try {
      const PreparedRun run = PrepareRunOfTheWindow(*fields);
      // A newer forecast ends this one at the next block.
      const std::unique_ptr<OpenedText> text = run.OpenText({file.path, encoding, {}, &stop});
      CheckedText checked(*text);
      const SplitPlan plan = run.Plan(checked);
      if (encoding.empty()) findings = checked.Findings();
      hint = heading + "\n" + ClickForecast(plan, fields->delimiter, fields->rules);
    } catch (const Failure& failure) {
      hint = FailedClickForecast(fields->delimiter, fields->rules, failure.what());
    }
    return [this, hint, findings, path = file.path] {
      Button1.SetHint(hint);
      if (findings && session_.pendingFile && session_.pendingFile->file.path == path &&
          session_.pendingFile->encoding.empty()) {
        session_.pendingFile->findings = findings;
      }
    };
  };
}

}  // namespace varkello::ui
