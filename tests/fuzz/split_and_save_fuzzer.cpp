// Fuzzes the whole operation into a real temporary directory and compares the files on disk with
// the models of the rules: one file per piece, named by number, holding the piece's lines.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "core/base/failure.h"
#include "core/cut/delimiter.h"
#include "core/rules/operation_defaults.h"
#include "core/run/prepared_run.h"
#include "core/run/split_and_save.h"
#include "core/run/split_delimited_text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/reference_file_bytes.h"
#include "tests/models/reference_splitter.h"
#include "tests/support/ragged_text.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kMostPieces = 300;

void Check(bool condition) {
  if (!condition) std::abort();
}

const fs::path& Scratch() {
  static const fs::path scratch = [] {
    std::string pattern = (fs::temp_directory_path() / "varkello-fuzz-XXXXXX").string();
    Check(mkdtemp(pattern.data()) != nullptr);
    return fs::path(pattern);
  }();
  return scratch;
}

// A file name part from the input: a few bytes from a small set of harmless name characters.
std::string NamePart(varkello::fuzzing::FuzzInput& input) {
  static constexpr char kNameBytes[] = "abz019._-";
  std::string part;
  for (std::size_t length = input.Byte() % 4; length > 0; --length) {
    part += kNameBytes[input.Byte() % (sizeof kNameBytes - 1)];
  }
  return part;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varkello;
  fuzzing::FuzzInput input(data, size);
  const std::string delimiterText = fuzzing::DelimiterText(input);
  const SplitRules rules = fuzzing::Rules(input);
  const std::string nameStart = NamePart(input);
  const std::string nameEnd = NamePart(input);
  const std::string text(input.Rest());
  if (delimiterText.empty()) return 0;
  if (PreparedRun({std::string(delimiterText), {}, {}, {}, rules}).Count(text).files > kMostPieces) return 0;

  const fs::path directory = Scratch() / "out";
  fs::remove_all(directory);
  // The text arrives in blocks of random sizes, down to one byte, as from a pipe.
  testing::RaggedText blocks(text, static_cast<unsigned>(std::hash<std::string>()(text)),
                             1 + text.size() % 17);
  const std::int64_t count =
      SplitAndSave(delimiterText, blocks, directory.string(), nameStart, nameEnd, rules)
          .filesWritten;

  const std::vector<testing::ModelFile> model = testing::ReferenceFiles(text, delimiterText, rules);
  Check(count == static_cast<std::int64_t>(model.size()));
  std::set<std::string> expectedNames;
  for (const testing::ModelFile& file : model) {
    const std::string name = nameStart + file.number + nameEnd;
    expectedNames.insert(name);
    Check(ReadAll(directory / name) == fuzzing::ReferenceFileBytes(file.piece));
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
  Check(names == expectedNames);
  return 0;
}
