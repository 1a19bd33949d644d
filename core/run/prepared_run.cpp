// Checking a run's rules once, and what a prepared run gives every pass.
#include "core/run/prepared_run.h"

#include <optional>

#include "core/base/failure.h"

namespace varkello {
namespace {

// Every rule is checked here, before any text is read: the cut (delimiter or pattern), the names'
// template, and the rules that do not go together.
PreparedCut Checked(const RunRequest& request) {
  const SplitRules& rules = request.rules;
  std::optional<PreparedCut> prepared;
  try {
    prepared.emplace(PrepareCut(request.delimiter, rules));
  } catch (const RuleConflict&) {
    throw;
  } catch (const Failure& failure) {
    throw RefusedRule(rules.lines ? RefusedRule::Which::linePattern : RefusedRule::Which::delimiter,
                      failure);
  }
  PreparedCut cut = std::move(*prepared);
  // Slices keep the text's bytes as they are.
  if (rules.chunks && rules.trim) throw RuleConflict(RuleConflict::Kind::trimInChunks);
  return cut;
}

NameTemplate NamesOf(const RunRequest& request) {
  if (request.rules.names.empty()) {
    return NameTemplate::Numbered(request.nameStart, request.nameEnd);
  }
  NameTemplate names;
  try {
    names = ParseNameTemplate(request.rules.names);
  } catch (const Failure& failure) {
    throw RefusedRule(RefusedRule::Which::names, failure);
  }
  if (names.Titled() && request.rules.chunks) {
    throw RuleConflict(RuleConflict::Kind::titleInChunks);
  }
  return names;
}

}  // namespace

OpenedText::OpenedText(const TextOrigin& origin, Utf8Mark mark)
    : file_(origin.path, origin.waitForInput),
      stoppable_(origin.stop != nullptr ? std::optional<StoppableText>(std::in_place, file_,
                                                                         *origin.stop)
                                        : std::nullopt),
      decoded_(stoppable_ ? static_cast<TextSource&>(*stoppable_) : file_, file_.Name(),
               origin.encoding, mark) {}

PreparedRun::PreparedRun(RunRequest request)
    : request_(std::move(request)), cut_(Checked(request_)), names_(NamesOf(request_)) {}

std::unique_ptr<OpenedText> PreparedRun::OpenText(const TextOrigin& origin) const {
  return std::make_unique<OpenedText>(origin, Utf8MarkUnder(request_.rules));
}

std::unique_ptr<PieceCutter> PreparedRun::Cutter(PieceSink& sink,
                                                 std::function<void()> onOversized,
                                                 const std::atomic<bool>* stop) const {
  return std::make_unique<PieceCutter>(cut_, request_.rules, sink, std::move(onOversized), stop);
}

PieceCount PreparedRun::Count(TextSource& text) const {
  PieceCounter counter;
  const std::unique_ptr<PieceCutter> cutter = Cutter(counter, {}, text.Stop());
  cutter->CutWhole(text);
  return {counter.count, cutter->QuotedPieces()};
}

PieceCount PreparedRun::Count(std::string_view text) const {
  TextInMemory source(text);
  return Count(source);
}

}  // namespace varkello
