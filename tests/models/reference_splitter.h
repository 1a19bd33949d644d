// A deliberately plain model of the splitting rules, one token at a time, to check the fast
// splitter and the whole pipeline against. Positions count from 1 as in the rules' own wording.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cut/delimiter.h"
#include "core/rules/split_rules.h"

namespace varkello::testing {

// A token of the model: one byte, or (where line breaks are alike) one line break, whose bytes
// are LF, CR LF or CR. Tokens compare by key; a break's key is 256.
struct ModelToken {
  int key;
  std::string raw;
};

// lineFeedTakesCarriageReturn: a CR LF is one token, the same as an LF (a delimiter of one LF
// cutting a CR LF text).
inline std::vector<ModelToken> ModelTokens(const std::string& bytes, bool breaksAlike,
                                           bool lineFeedTakesCarriageReturn = false) {
  std::vector<ModelToken> tokens;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    const bool crLf = byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (breaksAlike && crLf) {
      tokens.push_back({256, "\r\n"});
      ++i;
    } else if (breaksAlike && (byte == '\r' || byte == '\n')) {
      tokens.push_back({256, std::string(1, byte)});
    } else if (lineFeedTakesCarriageReturn && crLf) {
      tokens.push_back({'\n', "\r\n"});
      ++i;
    } else {
      tokens.push_back({static_cast<unsigned char>(byte), std::string(1, byte)});
    }
  }
  return tokens;
}

// A piece, and its slice: the text from the piece's first byte to the end of the delimiter that
// ended it, quotes and all.
struct ModelPiece {
  std::string piece;
  std::string slice;
};

// The pieces of text cut at delimiter, each with its slice. quote < 0: quoting is off; csv: a
// quote anywhere opens a stretch the next closes, and stays in the piece.
inline std::vector<ModelPiece> ReferencePieces(const std::string& text,
                                               const std::string& delimiter, int quote,
                                               bool breaksAlike = false, bool csv = false) {
  const bool takesCr = !breaksAlike && delimiter == "\n";
  const std::vector<ModelToken> t = ModelTokens(text, breaksAlike, takesCr);
  const std::vector<ModelToken> d = ModelTokens(delimiter, breaksAlike);
  auto delimiterAt = [&](std::size_t i) {
    if (i - 1 + d.size() > t.size()) return false;
    for (std::size_t k = 0; k < d.size(); ++k) {
      if (t[i - 1 + k].key != d[k].key) return false;
    }
    return true;
  };
  auto rawOf = [&](std::size_t i, std::size_t count) {
    std::string raw;
    for (std::size_t k = i; k < i + count && k <= t.size(); ++k) raw += t[k - 1].raw;
    return raw;
  };
  auto isQuote = [&](std::size_t i) { return quote >= 0 && t[i - 1].key == quote; };
  std::vector<std::string> pieces;
  std::vector<std::size_t> starts;  // the token where each piece's slice begins
  const std::size_t len = t.size();
  std::size_t i = 1;
  bool notFirst = false;
  while (i <= len) {
    if (notFirst && delimiterAt(i)) i += d.size();
    starts.push_back(i);
    if (i > len) {
      if (notFirst) {
        pieces.emplace_back();
      } else {
        starts.pop_back();
      }
    } else if (isQuote(i) && !csv) {
      std::size_t j = i + 1;
      while (j <= len && (!isQuote(j) || (j + 1 <= len && isQuote(j + 1)))) j += isQuote(j) ? 2 : 1;
      std::string piece;
      for (std::size_t k = i + 1; k <= j - 1 && k <= len; ++k) {
        piece += t[k - 1].raw;
        if (isQuote(k) && k + 1 <= j - 1 && isQuote(k + 1)) ++k;
      }
      pieces.push_back(piece);
      i = j + 1;
    } else {
      std::size_t j = i;
      bool inside = false;
      while (j <= len && (inside || !delimiterAt(j))) {
        if (csv && isQuote(j)) inside = !inside;
        ++j;
      }
      pieces.push_back(rawOf(i, j - i));
      i = j;
    }
    notFirst = true;
  }
  std::vector<ModelPiece> result;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::size_t from = starts[k];
    const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : len + 1;
    result.push_back({pieces[k], from <= len ? rawOf(from, to - from) : ""});
  }
  return result;
}

// The pieces of text cut at delimiter; consumed, when given, counts the bytes that go into no
// piece. quote < 0: quoting is off.
inline std::vector<std::string> ReferenceSplit(const std::string& text,
                                               const std::string& delimiter, int quote,
                                               bool breaksAlike = false,
                                               std::size_t* consumed = nullptr, bool csv = false) {
  std::vector<std::string> pieces;
  std::size_t kept = 0;
  for (ModelPiece& piece : ReferencePieces(text, delimiter, quote, breaksAlike, csv)) {
    kept += piece.piece.size();
    pieces.push_back(std::move(piece.piece));
  }
  if (consumed != nullptr) *consumed = text.size() - kept;
  return pieces;
}

// The files of a run by the rules: the pieces cut, trimmed and skipped, each with the number
// its file gets, written as in the name.
struct ModelFile {
  std::string number;
  std::string piece;
  bool operator==(const ModelFile&) const = default;
};

// The quote that protects under rules: CSV's everywhere; the first rule's only between
// one-character delimiters, never for a whole text as delimiter.
inline int ModelQuote(const SplitRules& rules) {
  if (rules.quotes == QuoteRule::Csv) return '"';
  return rules.quotes == QuoteRule::Start && !rules.wholeDelimiter ? '"' : -1;
}

inline std::vector<ModelFile> ReferenceFiles(const std::string& text,
                                             const std::string& delimiterText,
                                             const SplitRules& rules) {
  // Which bytes make the first character is the delimiter field's own rule, tested on its own.
  const std::string delimiter =
      rules.wholeDelimiter ? delimiterText : std::string(FirstCharacter(delimiterText));
  std::vector<std::string> pieces =
      ReferenceSplit(text, delimiter, ModelQuote(rules),
                     rules.wholeDelimiter, nullptr, rules.quotes == QuoteRule::Csv);
  std::vector<std::string> kept;
  for (std::string piece : pieces) {
    if (rules.trim) {
      const char* space = " \t\n\v\f\r";
      const std::size_t first = piece.find_first_not_of(space);
      piece = first == std::string::npos
                  ? ""
                  : piece.substr(first, piece.find_last_not_of(space) - first + 1);
    }
    if (rules.skipEmpty && piece.empty()) continue;
    kept.push_back(piece);
  }
  const std::int64_t last = rules.firstNumber + static_cast<std::int64_t>(kept.size()) - 1;
  std::size_t width = 0;
  if (rules.width.kind == NumberWidth::Kind::Fixed)
    width = static_cast<std::size_t>(rules.width.digits);
  if (rules.width.kind == NumberWidth::Kind::Auto) width = std::to_string(last).size();
  std::vector<ModelFile> files;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    std::string number = std::to_string(rules.firstNumber + static_cast<std::int64_t>(k));
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    files.push_back({number, kept[k]});
  }
  return files;
}

}  // namespace varkello::testing
