// The program's one job: cut a text into pieces and save each piece as its own numbered file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/failure.h"
#include "core/rules/split_rules.h"
#include "core/run/save_control.h"
#include "core/run/save_result.h"
#include "core/text/text_source.h"

namespace varkello {

// A run's failure, with what the run did before it: the files it completed and created, the
// unfinished one it removed. Its message is the failure's own.
class RunFailure : public Failure {
 public:
  RunFailure(const Failure& failure, SaveResult result)
      : Failure(failure.what(), failure.Detail()), result_(std::move(result)) {}
  const SaveResult& Result() const { return result_; }

 private:
  SaveResult result_;
};

// Cuts the text by the rules and writes the k-th kept piece to directory/nameStart<k>nameEnd,
// in one pass as the text is read (a first, counting pass where the names need the count), the
// directory made with its parents. A refused rule fails before the directory is made; a failure
// later keeps the files written before it. A stop is answered at once: the file being written is
// completed when its piece is at hand and otherwise removed. The text's own file is never
// replaced, and the folder is locked against a second run meanwhile. PreparedRun::Save is the
// same for a run prepared once.
SaveResult SplitAndSave(std::string_view delimiterText, TextSource& text,
                        const std::string& directory, std::string_view nameStart,
                        std::string_view nameEnd, const SplitRules& rules = {},
                        const SaveControl& control = {});

// The same for a text held whole.
SaveResult SplitAndSave(std::string_view delimiterText, std::string_view text,
                        const std::string& directory, std::string_view nameStart,
                        std::string_view nameEnd, const SplitRules& rules = {},
                        const SaveControl& control = {});

}  // namespace varkello
