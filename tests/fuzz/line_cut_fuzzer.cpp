// Fuzzes the cut at lines that match against its plain model: pieces and titles, the text
// streamed in blocks of one byte and of sizes of the input's choosing, every byte accounted for.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/rules/split_rules.h"
#include "core/shape/piece_cutter.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/models/line_model.h"
#include "tests/support/ragged_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The pieces as the cut hands them over, with their titles, and that it keeps the order of
// BeginPiece, Title and EndPiece.
class TitledJoiner final : public varkello::PieceSink {
 public:
  bool BeginPiece() override {
    Check(!open_);
    open_ = true;
    pieces.push_back({{}, title_.value_or("")});
    titled_ = title_.has_value();
    title_.reset();
    return true;
  }
  void PieceBytes(std::string_view bytes) override {
    Check(open_ && !bytes.empty());
    pieces.back().bytes.append(bytes);
  }
  void Title(std::string_view title) override {
    Check(!title_ && !(open_ && titled_));  // once a piece
    if (open_) {
      pieces.back().title = std::string(title);
      titled_ = true;
    } else {
      title_ = std::string(title);
    }
  }
  void EndPiece() override {
    Check(open_ && titled_);  // every piece is told its title
    open_ = false;
  }
  bool WantsTitles() const override { return true; }

  std::vector<varkello::testing::TitledPiece> pieces;

 private:
  bool open_ = false;
  bool titled_ = false;
  std::optional<std::string> title_;
};

// Patterns of every kind the scan treats apart: a first byte at the line's start (in either
// case), none, a group or none, anchors at the end, one that matches empty lines.
constexpr const char* kPatterns[] = {
    "^#", "^# (.*)", "(?i)^from ", "a$", "b.a", "^$", "^(a)?#", "^\"", "^\\d+:", "\\x{e4}",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkello;
  fuzzing::FuzzInput input(data, size);
  const std::uint8_t choice = input.Byte();
  const std::string pattern = kPatterns[choice % std::size(kPatterns)];
  const bool after = (choice & 0x40) != 0;
  const bool csv = (choice & 0x80) != 0;
  const std::size_t mostBytes = 1 + input.Byte() % 16;
  const std::string text(input.Rest());

  SplitRules rules;
  rules.lines = LineRule{pattern, after ? LineRule::Where::after : LineRule::Where::before};
  rules.quotes = csv ? QuoteRule::Csv : QuoteRule::Start;
  const std::vector<testing::TitledPiece> model = testing::ModelLineCut(text, pattern, after, csv);
  std::string joined;
  for (const testing::TitledPiece& piece : model) joined += piece.bytes;
  Check(joined == text);
  for (const std::size_t most : {std::size_t{1}, mostBytes, text.size() + 1}) {
    TitledJoiner joiner;
    PieceCutter cutter(PrepareCut("", rules), rules, joiner);
    testing::RaggedText blocks(text, static_cast<unsigned>(size), most);
    for (auto block = blocks.Next(); !block.end; block = blocks.Next()) cutter.Feed(block.bytes);
    cutter.Finish();
    Check(joiner.pieces == model);
  }
  return 0;
}
