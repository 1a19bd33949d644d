// The manual page and --help list the same options: they are written by hand, so a test keeps
// them from drifting apart.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/command_line.h"

namespace varkello {
namespace {

std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> options;
  const std::regex option(R"((^|[\s,\[])(--?[a-z][a-z-]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    options.insert((*it)[2]);
  }
  return options;
}

TEST(ManPage, ListsTheOptionsThatHelpLists) {
  std::ifstream page(VARKELLO_SPLIT_MAN_PAGE);
  ASSERT_TRUE(page) << VARKELLO_SPLIT_MAN_PAGE;
  std::stringstream roff;
  roff << page.rdbuf();
  // roff writes a minus as "\-"; the bold and italic switches are no part of an option.
  const std::string text = std::regex_replace(
      std::regex_replace(roff.str(), std::regex(R"(\\-)"), "-"), std::regex(R"(\\f[BIR])"), "");
  const std::set<std::string> fromHelp = OptionsIn(cli::kHelpText);
  EXPECT_EQ(fromHelp, (std::set<std::string>{"-d", "--delimiter", "-o", "--directory", "-p",
                                             "--prefix", "-s", "--suffix", "--help", "--version"}));
  const std::set<std::string> fromPage = OptionsIn(text);
  for (const std::string& option : fromHelp) EXPECT_TRUE(fromPage.count(option)) << option;
  for (const std::string& option : fromPage) EXPECT_TRUE(fromHelp.count(option)) << option;
}

}  // namespace
}  // namespace varkello
