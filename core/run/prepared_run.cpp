// Checking a run's rules once, and what a prepared run gives every pass.
#include "core/run/prepared_run.h"

#include <algorithm>
#include <optional>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/run/run_pass.h"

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
  // Files in turn or in equal parts are numbered files of slices, and nothing else shapes them.
  if (rules.chunks && (rules.chunks->roundRobin > 0 || rules.chunks->equalFiles > 0) &&
      (rules.keys || rules.lines || rules.chunks->piecesPerFile > 0 ||
       rules.chunks->bytesPerFile > 0 ||
       (rules.chunks->roundRobin > 0 && rules.chunks->equalFiles > 0) ||
       (!rules.names.empty() && ParseNameTemplate(rules.names).Titled()))) {
    throw RuleConflict(RuleConflict::Kind::roundRobinWithOthers);
  }
  if (rules.keys) {
    if (rules.lines) throw RuleConflict(RuleConflict::Kind::keyWithLines);
    if (rules.trim) throw RuleConflict(RuleConflict::Kind::keyWithTrim);
    if (!rules.keys->fieldName.empty() && !(rules.chunks && rules.chunks->header)) {
      throw RuleConflict(RuleConflict::Kind::keyNameWithoutHeader);
    }
  }
  // Slices keep the text's bytes as they are.
  if (rules.chunks && rules.trim) throw RuleConflict(RuleConflict::Kind::trimInChunks);
  // A command takes one file at a time, from its first byte to its last, named before it begins.
  if (!rules.filter.empty() &&
      (rules.Keyed() || rules.compression.format != Compression::Format::none ||
       (!rules.names.empty() && ParseNameTemplate(rules.names).Titled()))) {
    throw RuleConflict(RuleConflict::Kind::filterWithOthers);
  }
  return cut;
}

std::optional<LinePattern> KeyPatternOf(const SplitRules& rules) {
  if (!rules.keys || rules.keys->pattern.empty()) return std::nullopt;
  try {
    return LinePattern(rules.keys->pattern);
  } catch (const Failure& failure) {
    throw RefusedRule(RefusedRule::Which::keyPattern, failure);
  }
}

// Keyed files are named name start, key, name end; "-" and the number within the key come before
// the name end where a key may get several files.
NameTemplate KeyedNamesOf(const RunRequest& request) {
  const SplitRules& rules = request.rules;
  const bool capped = rules.chunks && (rules.chunks->piecesPerFile > 0 || rules.chunks->bytesPerFile > 0);
  if (rules.names.empty()) {
    NameTemplate names;
    names.parts.push_back({NameTemplate::Part::Kind::text, request.nameStart});
    names.parts.push_back({NameTemplate::Part::Kind::key, {}});
    if (capped) {
      names.parts.push_back({NameTemplate::Part::Kind::text, "-"});
      names.parts.push_back({NameTemplate::Part::Kind::number, {}});
    }
    names.parts.push_back({NameTemplate::Part::Kind::text, request.nameEnd});
    return names;
  }
  NameTemplate names;
  try {
    names = ParseNameTemplate(rules.names);
  } catch (const Failure& failure) {
    throw RefusedRule(RefusedRule::Which::names, failure);
  }
  if (names.Titled()) throw RuleConflict(RuleConflict::Kind::keyWithTitle);
  const bool numbered = std::any_of(names.parts.begin(), names.parts.end(), [](const auto& part) {
    return part.kind == NameTemplate::Part::Kind::number;
  });
  if (!names.Keyed() || (capped && !numbered)) {
    throw RefusedRule(RefusedRule::Which::names,
                      Failure("The name template " + QuotedName(rules.names) + " needs {key}" +
                              (capped ? " and {n}: a key may get several files" : "")));
  }
  return names;
}

// Files in turn or in equal parts are named as numbered files are, their number their key.
NameTemplate RoundRobinNamesOf(const RunRequest& request) {
  NameTemplate names;
  if (request.rules.names.empty()) {
    names = NameTemplate::Numbered(request.nameStart, request.nameEnd);
  } else {
    try {
      names = ParseNameTemplate(request.rules.names);
    } catch (const Failure& failure) {
      throw RefusedRule(RefusedRule::Which::names, failure);
    }
  }
  for (NameTemplate::Part& part : names.parts) {
    if (part.kind == NameTemplate::Part::Kind::number) part.kind = NameTemplate::Part::Kind::key;
  }
  return names;
}

NameTemplate NamesOf(const RunRequest& request) {
  if (request.rules.chunks &&
      (request.rules.chunks->roundRobin > 0 || request.rules.chunks->equalFiles > 0)) {
    return RoundRobinNamesOf(request);
  }
  if (request.rules.keys) return KeyedNamesOf(request);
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
  if (names.Keyed()) throw RuleConflict(RuleConflict::Kind::keyNamesWithoutKey);
  return names;
}

// A compressed file's name ends in the format's ending, once: after the name end, unless that
// already ends so.
NameTemplate WithCompressedEnding(NameTemplate names, const Compression& compression) {
  const std::string_view ending = CompressedEnding(compression.format);
  if (ending.empty()) return names;
  if (names.parts.empty() || names.parts.back().kind != NameTemplate::Part::Kind::text) {
    names.parts.push_back({NameTemplate::Part::Kind::text, {}});
  }
  std::string& end = names.parts.back().text;
  if (!end.ends_with(ending)) end += ending;
  return names;
}

}  // namespace

OpenedText::OpenedText(const TextOrigin& origin, Utf8Mark mark)
    : file_(origin.path, origin.waitForInput),
      stoppable_(origin.stop != nullptr ? std::optional<StoppableText>(std::in_place, file_,
                                                                         *origin.stop)
                                        : std::nullopt),
      decompressed_(stoppable_ ? static_cast<TextSource&>(*stoppable_) : file_, file_.Name()),
      decoded_(decompressed_, file_.Name(), origin.encoding, mark) {}

PreparedRun::PreparedRun(RunRequest request)
    : request_(std::move(request)),
      cut_(Checked(request_)),
      keyPattern_(KeyPatternOf(request_.rules)),
      names_(WithCompressedEnding(NamesOf(request_), request_.rules.compression)) {}

std::unique_ptr<OpenedText> PreparedRun::OpenText(const TextOrigin& origin) const {
  return std::make_unique<OpenedText>(origin, Utf8MarkUnder(request_.rules));
}

std::unique_ptr<PieceCutter> PreparedRun::Cutter(PieceSink& sink,
                                                 std::function<void()> onOversized,
                                                 const std::atomic<bool>* stop) const {
  return std::make_unique<PieceCutter>(cut_, request_.rules, sink, std::move(onOversized), stop);
}

PieceCount PreparedRun::Count(TextSource& text) const {
  if (request_.rules.Keyed()) {
    SaveControl control;
    control.stopRequested = text.Stop();
    const SaveResult counted = KeyedRunPass(*this, text, control, KeyedFiles::Pass::count, {});
    if (counted.stopped) throw TextStopped{};
    return {counted.filesWritten, 0};
  }
  PieceCounter counter;
  const std::unique_ptr<PieceCutter> cutter = Cutter(counter, {}, text.Stop());
  cutter->CutWhole(text);
  return {counter.count, cutter->QuotedPieces()};
}

std::vector<SplitPlan::KeyCount> PreparedRun::KeysOf(TextSource& text) const {
  std::vector<SplitPlan::KeyCount> keys;
  if (!request_.rules.keys) return keys;
  SaveControl control;
  control.stopRequested = text.Stop();
  const SaveResult counted =
      KeyedRunPass(*this, text, control, KeyedFiles::Pass::count, [&keys](const KeyedFiles& files) {
        for (const KeyedFiles::KeyCount& key : files.Keys()) keys.push_back({key.key, key.records});
      });
  if (counted.stopped) throw TextStopped{};
  return keys;
}

PieceCount PreparedRun::Count(std::string_view text) const {
  TextInMemory source(text);
  return Count(source);
}

}  // namespace varkello
