// Fuzzes the splitter and the line breaker against plain models of their rules, and checks that
// every byte of the text is accounted for.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/files/line_breaks.h"
#include "core/rules/split_rules.h"
#include "core/run/prepared_run.h"
#include "core/run/split_delimited_text.h"
#include "core/shape/piece_cutter.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/reference_file_bytes.h"
#include "tests/models/reference_splitter.h"
#include "tests/support/file_bytes_of.h"
#include "tests/support/ragged_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t KeptBytes(const varkello::PieceList& pieces) {
  std::size_t kept = 0;
  for (std::string_view piece : pieces) kept += piece.size();
  return kept;
}

// Joins each piece's parts, and checks that every part belongs to a piece.
class PieceJoiner final : public varkello::PieceSink {
 public:
  bool BeginPiece() override {
    Check(!open_);
    open_ = true;
    pieces.emplace_back();
    return true;
  }
  void PieceBytes(std::string_view bytes) override {
    Check(open_ && !bytes.empty());
    pieces.back().append(bytes);
  }
  void EndPiece() override {
    Check(open_);
    open_ = false;
  }

  std::vector<std::string> pieces;

 private:
  bool open_ = false;
};

// The pieces of the files a run writes, from the model.
std::vector<std::string> ModelPieces(const std::string& text, const std::string& delimiterText,
                                     const varkello::SplitRules& rules) {
  std::vector<std::string> pieces;
  for (const auto& file : varkello::testing::ReferenceFiles(text, delimiterText, rules)) {
    pieces.push_back(file.piece);
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkello;
  using varkello::testing::FileBytesOf;
  fuzzing::FuzzInput input(data, size);
  const std::string delimiterText = fuzzing::DelimiterText(input);
  const SplitRules rules = fuzzing::Rules(input);
  if (delimiterText.empty()) return 0;
  const std::string text(input.Rest());

  const PieceList pieces = SplitDelimitedText(text, delimiterText, rules);
  const std::vector<std::string> model = ModelPieces(text, delimiterText, rules);
  Check(pieces.size() == model.size());
  Check(PreparedRun({std::string(delimiterText), {}, {}, {}, rules}).Count(text).files == static_cast<std::int64_t>(model.size()));
  for (std::size_t i = 0; i < model.size(); ++i) Check(pieces[i] == model[i]);

  // The same text streamed in blocks of one byte and of random sizes gives the same pieces.
  for (std::size_t mostBytes : {std::size_t{1}, std::size_t{1} + text.size() % 13}) {
    PieceJoiner joiner;
    PieceCutter cutter(PrepareCut(delimiterText, rules), rules, joiner);
    testing::RaggedText blocks(text, static_cast<unsigned>(std::hash<std::string>()(text)),
                               mostBytes);
    for (auto block = blocks.Next(); !block.end; block = blocks.Next()) cutter.Feed(block.bytes);
    cutter.Finish();
    Check(joiner.pieces == model);
  }

  // No byte lost or added by the cut: the pieces and the consumed delimiters and quotes (the
  // enclosing ones and the second of each doubled pair), counted one by one, make up the text.
  SplitRules cutOnly = rules;
  cutOnly.trim = cutOnly.skipEmpty = false;
  const Cut cut = *PrepareCut(delimiterText, cutOnly).delimiter;
  std::size_t consumed = 0;
  testing::ReferenceSplit(text, cut.delimiter, cut.quote ? *cut.quote : -1, cut.breaksAlike,
                          &consumed);
  Check(KeptBytes(SplitDelimitedText(text, delimiterText, cutOnly)) + consumed == text.size());

  for (std::string_view piece : pieces) {
    const std::string expected = fuzzing::ReferenceFileBytes(piece);
    for (std::size_t part : {std::size_t{1}, std::size_t{7}, piece.size() + 1}) {
      Check(FileBytesOf(piece, part) == expected);
    }
    std::string joinedLines;
    for (std::string_view line : BreakLines(piece)) joinedLines.append(line).append("\n");
    Check(joinedLines == expected);
  }
  return 0;
}
