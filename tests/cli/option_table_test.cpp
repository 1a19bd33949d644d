// The options are named once, in the option table, from which --help is made; the manual page,
// the completion script and the README are written by hand, so tests keep them true to it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "core/rules/option_table.h"

namespace varkello {
namespace {

// Words such as -d or --delimiter that stand at the start of the text or after a space, a comma
// or an opening bracket.
std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> options;
  const auto isNameByte = [](char byte) { return (byte >= 'a' && byte <= 'z') || byte == '-'; };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool starts =
        at == 0 || std::string_view(" \t\n,[").find(text[at - 1]) != std::string::npos;
    if (!starts || text[at] != '-') continue;
    std::size_t name = at + 1;
    if (name < text.size() && text[name] == '-') ++name;
    if (name >= text.size() || text[name] < 'a' || text[name] > 'z') continue;
    std::size_t end = name;
    while (end < text.size() && isNameByte(text[end])) ++end;
    options.insert(text.substr(at, end - at));
    at = end;
  }
  return options;
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string FileText(const char* path) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << path;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The options as the table names them: "-d", "--delimiter", …; with "=" after a long one that
// takes a value when withValueSign.
std::set<std::string> TableOptions(bool withValueSign = false) {
  std::set<std::string> options;
  for (const OptionDescriptor& row : OptionTable()) {
    if (row.shortName != 0) options.insert(std::string("-") + row.shortName);
    options.insert(std::string("--") + row.longName +
                   (withValueSign && row.argument != nullptr ? "=" : ""));
  }
  return options;
}

TEST(OptionTable, HelpListsEveryOptionOfTheTable) {
  EXPECT_EQ(OptionsIn(cli::HelpText()), TableOptions());
}

// The words the completion script offers after a dash: every option, a long one that takes a
// value with its "=".
TEST(OptionTable, CompletionOffersEveryOption) {
  const std::string script = FileText(VARKELLO_SPLIT_COMPLETION);
  const std::size_t start = script.find("compgen -W '-");
  ASSERT_NE(start, std::string::npos);
  const std::size_t first = script.find('\'', start) + 1;
  std::stringstream words(script.substr(first, script.find('\'', first) - first));
  std::set<std::string> offered;
  for (std::string word; words >> word;) offered.insert(word);
  EXPECT_EQ(offered, TableOptions(true));
}

TEST(OptionTable, ReadmeNamesEveryLongOption) {
  const std::string readme = FileText(VARKELLO_README);
  for (const OptionDescriptor& row : OptionTable()) {
    EXPECT_NE(readme.find(std::string("`--") + row.longName), std::string::npos) << row.longName;
  }
}

TEST(OptionTable, ManPageListsEveryOption) {
  const std::string roff = FileText(VARKELLO_SPLIT_MAN_PAGE);
  // roff writes a minus as "\-"; the bold and italic switches are no part of an option.
  std::string text = Replaced(roff, "\\-", "-");
  for (const char* font : {"\\fB", "\\fI", "\\fR"}) text = Replaced(text, font, "");
  EXPECT_EQ(OptionsIn(text), TableOptions());
}

}  // namespace
}  // namespace varkello
