// The options of varkello-split, named once: each row gives an option's flag, its lines in
// --help, and, where the window offers the same rule as a check item, its menu caption and the
// words the button's forecast names it by. The parser, the help text, the window's menu and the
// forecast are made from this table; a test keeps the manual page, the completion script and the
// README true to it.
#pragma once

#include <span>

#include "core/rules/split_rules.h"

namespace varkello {

enum class OptionId {
  delimiter,
  delimiterString,
  splitBefore,
  splitAfter,
  quotes,
  noQuotes,
  trim,
  elideEmptyFiles,
  start,
  digits,
  maxFiles,
  piecesPerFile,
  bytesPerFile,
  header,
  roundRobin,
  equalFiles,
  key,
  keyPattern,
  fieldSeparator,
  encoding,
  outputEncoding,
  compress,
  filter,
  jobs,
  directory,
  prefix,
  suffix,
  name,
  dryRun,
  verbose,
  help,
  version,
};

struct OptionDescriptor {
  OptionId id;
  const char* longName;      // without its dashes
  char shortName = 0;        // 0: none
  const char* argument = nullptr;  // what its value is called in --help; none: it takes none
  // Its description in --help, one entry per line of the help text; an option with two forms
  // (--digits=N and --digits=auto) has a row for each, and only the first is parsed.
  const char* help = nullptr;
  // A yes-or-no rule the window offers in a context menu too: the rule it turns on, the item's
  // caption and the forecast's words for it when it is on (German, marked for the catalogue).
  bool SplitRules::*flag = nullptr;
  const char* menuCaption = nullptr;
  const char* forecastWords = nullptr;
};

// Every row, in the order of --help.
std::span<const OptionDescriptor> OptionTable();
// The first row of an option.
const OptionDescriptor& OptionOf(OptionId id);

}  // namespace varkello
