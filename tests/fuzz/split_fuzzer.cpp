// Fuzzes the splitter and the line breaker against plain models of their rules, and checks that
// every byte of the text is accounted for.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/delimiter.h"
#include "core/line_breaks.h"
#include "core/operation_defaults.h"
#include "core/split_delimited_text.h"
#include "core/stream_splitter.h"
#include "tests/core/reference_splitter.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/reference_file_bytes.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkello;
  fuzzing::FuzzInput input(data, size);
  const std::string delimiterText = fuzzing::DelimiterText(input);
  if (delimiterText.empty()) return 0;
  const std::string delimiter(FirstCharacter(delimiterText));
  const std::string text(input.Rest());

  const PieceList pieces = SplitDelimitedText(text, delimiter, kQuote);
  std::size_t consumed = 0;
  const std::vector<std::string> model =
      testing::ReferenceSplit(text, delimiter, kQuote, &consumed);
  Check(pieces.size() == model.size());
  Check(CountPieces(text, delimiter, kQuote) == static_cast<std::int64_t>(model.size()));
  for (std::size_t i = 0; i < model.size(); ++i) Check(pieces[i] == model[i]);

  // The same text streamed in blocks of one byte and of random sizes gives the same pieces.
  for (std::size_t mostBytes : {std::size_t{1}, std::size_t{1} + text.size() % 13}) {
    PieceJoiner joiner;
    StreamSplitter splitter(delimiter, kQuote, joiner);
    testing::RaggedText blocks(text, static_cast<unsigned>(std::hash<std::string>()(text)),
                               mostBytes);
    for (auto block = blocks.Next(); !block.end; block = blocks.Next()) splitter.Feed(block.bytes);
    splitter.Finish();
    Check(joiner.pieces == model);
  }

  // No byte lost or added: the pieces and the consumed delimiters and quotes (the enclosing ones
  // and the second of each doubled pair), counted one by one, make up the whole text.
  Check(KeptBytes(pieces) + consumed == text.size());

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
