// Piece file naming.
#include "core/files/piece_file_paths.h"

#include <limits.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/utf8_rules.h"

namespace varkello {
namespace {

void AppendNumber(std::string& out, std::int64_t number, int digits) {
  char text[24];
  const auto [end, error] = std::to_chars(std::begin(text), std::end(text), number);
  const auto length = static_cast<int>(end - text);
  if (length < digits) out.append(static_cast<std::size_t>(digits - length), '0');
  out.append(text, end);
}

[[noreturn]] void RefuseTemplate(std::string_view text, const std::string& why) {
  throw Failure("The name template " + QuotedName(text) + " " + why);
}

}  // namespace

NameTemplate NameTemplate::Numbered(std::string_view nameStart, std::string_view nameEnd) {
  NameTemplate names;
  names.parts.push_back({Part::Kind::text, std::string(nameStart)});
  names.parts.push_back({Part::Kind::number, {}});
  names.parts.push_back({Part::Kind::text, std::string(nameEnd)});
  return names;
}

bool NameTemplate::Titled() const {
  for (const Part& part : parts) {
    if (part.kind == Part::Kind::title) return true;
  }
  return false;
}

bool NameTemplate::Keyed() const {
  for (const Part& part : parts) {
    if (part.kind == Part::Kind::key) return true;
  }
  return false;
}

bool NameTemplate::IsNumbered(std::string& nameStart, std::string& nameEnd) const {
  nameStart.clear();
  nameEnd.clear();
  bool number = false;
  for (const Part& part : parts) {
    if (part.kind == Part::Kind::title || part.kind == Part::Kind::key || (part.kind == Part::Kind::number && number)) return false;
    if (part.kind == Part::Kind::number) {
      number = true;
    } else {
      (number ? nameEnd : nameStart) += part.text;
    }
  }
  return number;
}

NameTemplate ParseNameTemplate(std::string_view text) {
  NameTemplate names;
  std::string literal;
  bool placeholder = false;
  auto add = [&](NameTemplate::Part::Kind kind) {
    if (!literal.empty()) names.parts.push_back({NameTemplate::Part::Kind::text, literal});
    literal.clear();
    names.parts.push_back({kind, {}});
    placeholder = true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("{{") || rest.starts_with("}}")) {
      literal += text[i++];
    } else if (rest.starts_with("{n}")) {
      add(NameTemplate::Part::Kind::number);
      i += 2;
    } else if (rest.starts_with("{title}")) {
      add(NameTemplate::Part::Kind::title);
      i += 6;
    } else if (rest.starts_with("{key}")) {
      add(NameTemplate::Part::Kind::key);
      i += 4;
    } else if (text[i] == '{' || text[i] == '}') {
      RefuseTemplate(text, "has a brace of its own: only {n}, {title}, {key}, {{ and }} are known");
    } else if (text[i] == '/') {
      RefuseTemplate(text, "names a folder: the files are named within the directory");
    } else {
      literal += text[i];
    }
  }
  if (!placeholder) {
    RefuseTemplate(text, "holds neither {n}, {title} nor {key}: every file would get the same name");
  }
  if (!literal.empty()) names.parts.push_back({NameTemplate::Part::Kind::text, literal});
  return names;
}

std::string TemplateText(std::string_view literal) {
  std::string text;
  for (const char c : literal) {
    text += c;
    if (c == '{' || c == '}') text += c;
  }
  return text;
}

std::string SafeTitle(std::string_view title, std::size_t room) {
  std::string safe;
  safe.reserve(title.size());
  for (std::size_t i = 0; i < title.size(); ++i) {
    const auto byte = static_cast<unsigned char>(title[i]);
    // C1 controls are U+0080…U+009F, C2 80…C2 9F in UTF-8.
    const bool c1 = byte == 0xC2 && i + 1 < title.size() &&
                    static_cast<unsigned char>(title[i + 1]) <= 0x9F &&
                    static_cast<unsigned char>(title[i + 1]) >= 0x80;
    if (byte < 0x20 || byte == 0x7F || byte == '/' || c1) {
      safe += '_';
      if (c1) ++i;
    } else {
      safe += static_cast<char>(byte);
    }
  }
  std::size_t start = 0;
  while (start < safe.size() && (safe[start] == '.' || safe[start] == ' ')) ++start;
  safe.erase(0, start);
  safe.resize(Utf8PrefixSize(safe, room));
  while (!safe.empty() && safe.back() == ' ') safe.pop_back();
  if (safe.empty()) return "_";
  return safe;
}

namespace {

// Whether two files of a run can never get the same name: the number follows nothing but text and
// is followed by a character that is no digit (or by nothing), so that each name reads its number
// back, and the numbers of a run differ.
bool NumbersKeepNamesApart(const NameTemplate& names) {
  const auto& parts = names.parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].kind == NameTemplate::Part::Kind::title || parts[i].kind == NameTemplate::Part::Kind::key) {
      return false;
    }
    if (parts[i].kind != NameTemplate::Part::Kind::number) continue;
    if (i + 1 == parts.size()) return true;
    const NameTemplate::Part& next = parts[i + 1];
    return next.kind == NameTemplate::Part::Kind::text && !next.text.empty() &&
           (next.text[0] < '0' || next.text[0] > '9');
  }
  return false;
}

}  // namespace

PieceFilePaths::PieceFilePaths(std::string_view directory, NameTemplate names,
                               std::int64_t firstNumber, int digits)
    : names_(std::move(names)),
      titled_(names_.Titled()),
      namesMayCollide_(titled_ && !NumbersKeepNamesApart(names_)),
      firstNumber_(firstNumber),
      digits_(digits) {
  path_.append(directory);
  if (directory.empty() || directory.back() != '/') path_.append("/");  // "o/" names "o/datei1"
  directoryPrefixLength_ = path_.size();
  const auto& parts = names_.parts;
  startNumberEnd_ = parts.size() == 3 && parts[0].kind == NameTemplate::Part::Kind::text &&
                    parts[1].kind == NameTemplate::Part::Kind::number &&
                    parts[2].kind == NameTemplate::Part::Kind::text;
}

PieceFilePaths::PieceFilePaths(std::string_view directory, std::string_view nameStart,
                               std::string_view nameEnd, std::int64_t firstNumber, int digits)
    : PieceFilePaths(directory, NameTemplate::Numbered(nameStart, nameEnd), firstNumber, digits) {}

void PieceFilePaths::Render(std::int64_t k, std::string_view title, std::int64_t collision) {
  const std::int64_t number = firstNumber_ + (k - 1);  // k - 1 first: k may be the largest
  path_.resize(directoryPrefixLength_);
  std::size_t lastPlaceholder = 0;
  for (std::size_t i = 0; i < names_.parts.size(); ++i) {
    if (names_.parts[i].kind != NameTemplate::Part::Kind::text) lastPlaceholder = i;
  }
  for (std::size_t i = 0; i < names_.parts.size(); ++i) {
    const NameTemplate::Part& part = names_.parts[i];
    switch (part.kind) {
      case NameTemplate::Part::Kind::text:
        path_.append(part.text);
        break;
      case NameTemplate::Part::Kind::number:
        AppendNumber(path_, number, digits_);
        break;
      case NameTemplate::Part::Kind::title:
      case NameTemplate::Part::Kind::key:  // a key names a file as a title does
        path_.append(title);
        break;
    }
    if (i == lastPlaceholder && collision > 1) {
      path_ += '-';
      AppendNumber(path_, collision, 0);
    }
  }
}

const std::string& PieceFilePaths::PathOf(std::int64_t k) {
  if (!startNumberEnd_) {
    Render(k, title_, collision_);
    return path_;
  }
  path_.resize(directoryPrefixLength_);
  path_.append(names_.parts[0].text);
  AppendNumber(path_, firstNumber_ + (k - 1), digits_);
  path_.append(names_.parts[2].text);
  return path_;
}

const std::string& PieceFilePaths::NameTitled(std::int64_t k, std::string_view title) {
  int titles = 0;
  for (const NameTemplate::Part& part : names_.parts) {
    titles += part.kind == NameTemplate::Part::Kind::title ? 1 : 0;
  }
  if (titles == 0) return PathOf(k);
  auto nameWith = [&](std::int64_t collision) {
    // The room a title has: the file system's limit less the rest of the name, mark included.
    Render(k, {}, collision);
    const std::size_t rest = path_.size() - (path_.rfind('/') + 1);
    const std::size_t room =
        rest < NAME_MAX ? (NAME_MAX - rest) / static_cast<std::size_t>(titles) : 0;
    title_ = SafeTitle(title, room);
    Render(k, title_, collision);
    collision_ = collision;
    return !namesMayCollide_ || named_.insert(path_.substr(directoryPrefixLength_)).second;
  };
  if (nameWith(1)) return path_;
  // Where many pieces share a title, the marks go on from the last one given to it.
  std::int64_t& mark = marks_[path_.substr(directoryPrefixLength_)];
  mark = std::max<std::int64_t>(mark, 2);
  while (!nameWith(mark)) ++mark;
  ++mark;
  return path_;
}

const std::string& PieceFilePaths::NameUntitled(std::int64_t k) {
  Render(k, "{title}", 1);
  return path_;
}

const char* PieceFilePaths::NameInDirectory() const {
  std::size_t start = directoryPrefixLength_;
  while (start < path_.size() && path_[start] == '/') ++start;
  return path_.c_str() + start;
}

std::string NumberText(std::int64_t number, int digits) {
  std::string text;
  AppendNumber(text, number, digits);
  return text;
}

std::optional<std::int64_t> NumberOfAnyWidth(std::string_view digitsText) {
  if (digitsText.empty() || digitsText.size() > 18) return std::nullopt;
  std::int64_t number = 0;
  for (const char digit : digitsText) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

}  // namespace varkello
