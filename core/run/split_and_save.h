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

// Cuts the text at the delimiter by the rules (by default at the first character of
// delimiterText, double-quoted pieces protected), creates directory with its parents, and writes
// the k-th kept piece to directory/nameStart<number>nameEnd, in one pass over the text as it is
// read, holding only a block of it. Numbers of one width need the count first: a text that can be
// read again is read twice, any other is first copied to a temporary file. Fails with the
// writer's messages; files written before a failure stay. A refused delimiter or a text whose
// first block cannot be read fails before the directory is made. A stop request is always
// answered without reading or waiting for more of the text: the file being written is completed
// when the rest of its piece is at hand, and otherwise removed; no further file is touched. The
// file the text is read from is never replaced, and no second run writes into the same directory
// meanwhile.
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
