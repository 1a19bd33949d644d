// The manual page and --help list the same options: they are written by hand, so a test keeps
// them from drifting apart.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/command_line.h"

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

TEST(ManPage, ListsTheOptionsThatHelpLists) {
  std::ifstream page(VARKELLO_SPLIT_MAN_PAGE);
  ASSERT_TRUE(page) << VARKELLO_SPLIT_MAN_PAGE;
  std::stringstream roff;
  roff << page.rdbuf();
  // roff writes a minus as "\-"; the bold and italic switches are no part of an option.
  std::string text = Replaced(roff.str(), "\\-", "-");
  for (const char* font : {"\\fB", "\\fI", "\\fR"}) text = Replaced(text, font, "");
  const std::set<std::string> fromHelp = OptionsIn(cli::kHelpText);
  EXPECT_EQ(fromHelp, (std::set<std::string>{"-d",          "--delimiter", "--delimiter-string",
                                             "--no-quotes", "--trim",      "--elide-empty-files",
                                             "--start",     "--digits",    "--max-files",
                                             "-o",          "--directory", "-p",
                                             "--prefix",    "-s",          "--suffix",
                                             "-n",          "--dry-run",   "--verbose",
                                             "--encoding",  "--help",      "--version",
                                             "--quotes",    "--header",    "--pieces-per-file",
                                             "--bytes-per-file"}));
  const std::set<std::string> fromPage = OptionsIn(text);
  for (const std::string& option : fromHelp) EXPECT_TRUE(fromPage.count(option)) << option;
  for (const std::string& option : fromPage) EXPECT_TRUE(fromHelp.count(option)) << option;
}

}  // namespace
}  // namespace varkello
