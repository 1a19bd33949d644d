// Throughput of the splitter and the line breaker on a 100 MB text, in bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "core/files/line_breaks.h"
#include "core/rules/operation_defaults.h"
#include "core/run/prepared_run.h"
#include "core/run/split_delimited_text.h"
#include "core/text/text_check.h"

namespace {

constexpr std::size_t kTextSize = 100'000'000;

// German-looking sentences of about 40 bytes, a line break every few sentences, some quoted.
std::string MakeText(std::string_view lineBreak) {
  std::string text;
  text.reserve(kTextSize + 64);
  for (std::size_t n = 0; text.size() < kTextSize; ++n) {
    if (n % 7 == 0) {
      text += "\"Zitat mit Punkt. Und \"\"mehr\"\"\".";
    } else {
      text += " Satz Nummer " + std::to_string(n) + " \xc3\xa4ndert nichts.";
    }
    if (n % 3 == 0) text += lineBreak;
  }
  return text;
}

void BM_SplitDelimitedText(benchmark::State& state) {
  const std::string text = MakeText("\n");
  for (auto _ : state) {
    varkello::PieceList pieces = varkello::SplitDelimitedText(text, ".");
    benchmark::DoNotOptimize(pieces.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SplitDelimitedText)->Unit(benchmark::kMillisecond);

// The counting pass: the same cuts without keeping the pieces.
void BM_CountFiles(benchmark::State& state) {
  const std::string text = MakeText("\n");
  for (auto _ : state) benchmark::DoNotOptimize(varkello::PreparedRun({".", {}, {}, {}, {}}).Count(text).files);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CountFiles)->Unit(benchmark::kMillisecond);

// The check a direct split's forecast makes on top of the count: whether the text is UTF-8. The
// text has an umlaut in every sentence, so the word-at-a-time pass over ASCII is not all.
void BM_TextCheck(benchmark::State& state) {
  const std::string text = MakeText("\n");
  for (auto _ : state) {
    varkello::TextCheck check;
    for (std::size_t at = 0; at < text.size(); at += 256 << 10) {
      check.Feed(std::string_view(text).substr(at, 256 << 10));
    }
    check.Finish();
    benchmark::DoNotOptimize(check.Findings().notUtf8.has_value());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextCheck)->Unit(benchmark::kMillisecond);

// The whole text as one piece: the line breaker's worst case is one huge piece.
void BM_FileBytesConverter(benchmark::State& state, std::string_view lineBreak) {
  const std::string text = MakeText(lineBreak);
  constexpr std::size_t kBlock = std::size_t{256} << 10;
  for (auto _ : state) {
    varkello::FileBytesConverter converter;
    std::size_t given = 0;
    const auto count = [&given](std::string_view bytes) { given += bytes.size(); };
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
      converter.Add(std::string_view(text).substr(at, kBlock), count);
    }
    converter.Finish(count);
    benchmark::DoNotOptimize(given);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_FileBytesConverter, LF, "\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileBytesConverter, CRLF, "\r\n")->Unit(benchmark::kMillisecond);

// A long delimiter on a text of its own bytes, where a match slides along without ever
// completing: 1 MiB of "a" against "a" × state.range(0) followed by "b". Linear time keeps this
// near the plain count's speed whatever the delimiter's length.
void BM_SelfSimilarDelimiter(benchmark::State& state) {
  const std::string text(std::size_t{1} << 20, 'a');
  const std::string delimiter = std::string(static_cast<std::size_t>(state.range(0)), 'a') + "b";
  varkello::SplitRules rules;
  rules.wholeDelimiter = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(varkello::PreparedRun({delimiter, {}, {}, {}, rules}).Count(text).files);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SelfSimilarDelimiter)->Arg(4)->Arg(10)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_BreakLines(benchmark::State& state) {
  const std::string text = MakeText("\r\n");
  for (auto _ : state) {
    auto lines = varkello::BreakLines(text);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BreakLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
