// What one file per key must give, worked out the plainest way: for tests that compare the run's
// files with it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace varkello::testing {

// A text of LF lines, fields separated by `separator`, no quotes: the files one per value of
// field `field` (1 the first), each key's lines in order, the header line first in each when
// `header`. Files are named prefix + key + suffix; keys here are plain letters.
inline std::map<std::string, std::string> KeyedModel(std::string_view text, char separator,
                                                     std::size_t field, bool header,
                                                     const std::string& prefix,
                                                     const std::string& suffix) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(at, end - at));
    at = end;
  }
  std::map<std::string, std::string> files;
  std::string head;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (header && i == 0) {
      head = lines[0];
      continue;
    }
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::vector<std::string> fields(1);
    for (const char c : line) {
      if (c == separator) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    const std::string key = fields.size() >= field ? fields[field - 1] : "";
    std::string& file = files[prefix + (key.empty() ? "_" : key) + suffix];
    if (file.empty()) file = head;
    file += lines[i];
  }
  return files;
}

}  // namespace varkello::testing
