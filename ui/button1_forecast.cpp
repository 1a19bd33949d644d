// The button's forecast: what a click would do now, counted off the interface thread once the
// fields have been left alone for a moment.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "core/base/failure.h"
#include "core/base/message_catalogue.h"
#include "core/run/split_plan.h"
#include "core/text/decoded_text.h"
#include "core/text/file_text.h"
#include "core/text/text_check.h"
#include "ui/absolute_path.h"
#include "ui/click_forecast.h"
#include "ui/text_files.h"
#include "ui/unit1.h"

namespace varkello::ui {

void TForm1::ForecastButton1Click() {
  button1Forecast_.Schedule([this]() -> TQuietWork::Work {
    // The fields as a click reads them, copied for the worker. A relative directory is named from
    // the working directory, which the user may not know.
    SplitFields read = ReadSplitFields();
    read.directory = AbsolutePath(read.directory, WorkingDirectory());
    auto fields = std::make_shared<const SplitFields>(std::move(read));
    if (pendingFile_) return ForecastDirectSplit(fields);
    auto text = std::make_shared<const std::string>(Memo1.Text().View());
    return [this, fields, text](const std::atomic<bool>& stop) -> TQuietWork::Outcome {
      std::string hint;
      try {
        TextInMemory whole(*text);
        StoppableText stoppable(whole, stop);  // a newer forecast ends this one at the next line
        CheckRulesOfTheWindow(fields->delimiter, fields->rules);
        hint = ClickForecast(PlanSplit(fields->delimiter, stoppable, fields->directory,
                                       fields->nameStart, fields->nameEnd, fields->rules),
                             fields->delimiter, fields->rules);
      } catch (const Failure& failure) {
        hint = FailedClickForecast(fields->delimiter, fields->rules, failure.what());
      }
      return [this, hint] { Button1.SetHint(hint); };
    };
  });
}

// The waiting file is counted as the click would split it, in one pass over it that also finds
// whether it is UTF-8, for the question the click may have to ask.
TQuietWork::Work TForm1::ForecastDirectSplit(std::shared_ptr<const SplitFields> fields) {
  // A file of gigabytes takes a while: the hint says it is being counted rather than show the
  // count of fields that have changed since.
  const std::string heading =
      Fill(Tr("Splittet „%1“ (%2) direkt."),
           {pendingFile_->file.shownName, SizeForPeople(pendingFile_->file.size)});
  Button1.SetHint(heading + "\n" + Tr("Zähle …"));
  return [this, fields, heading, file = pendingFile_->file,
          encoding = pendingFile_->encoding](const std::atomic<bool>& stop) -> TQuietWork::Outcome {
    std::string hint;
    std::optional<TextFindings> findings;
    try {
      CheckRulesOfTheWindow(fields->delimiter, fields->rules);
      FileText raw(file.path);
      StoppableText stoppable(raw, stop);  // a newer forecast ends this one at the next block
      DecodedText decoded(stoppable, raw.Name(), encoding, Utf8MarkUnder(fields->rules));
      CheckedText checked(decoded);
      const SplitPlan plan = PlanSplit(fields->delimiter, checked, fields->directory,
                                       fields->nameStart, fields->nameEnd, fields->rules);
      if (encoding.empty()) findings = checked.Findings();
      hint = heading + "\n" + ClickForecast(plan, fields->delimiter, fields->rules);
    } catch (const Failure& failure) {
      hint = FailedClickForecast(fields->delimiter, fields->rules, failure.what());
    }
    return [this, hint, findings, path = file.path] {
      Button1.SetHint(hint);
      if (findings && pendingFile_ && pendingFile_->file.path == path &&
          pendingFile_->encoding.empty()) {
        pendingFile_->findings = findings;
      }
    };
  };
}

}  // namespace varkello::ui
