// The run's table of keys, and the copies the workers find keys in.
#include "core/shape/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shape/key_hash.h"

namespace varkello {
namespace {

std::uint32_t Find(const KeyTable& table, const std::string& key) {
  return table.Find(key, KeyHash(key));
}

// Keys around the length kept in a slot (16 bytes), and ones that differ from them only in their
// first or last byte, or by a byte more or less, so that only the whole key tells them apart.
TEST(KeyTable, FindsEveryKeyByItsNumberAndNoOther) {
  std::vector<std::string> keys = {""};
  for (int n = 0; n < 5000; ++n) {
    keys.push_back(std::string(static_cast<std::size_t>(n % 40), 'x') + std::to_string(n));
  }
  KeyTable table;
  for (std::size_t n = 0; n < keys.size(); ++n) {
    ASSERT_EQ(Find(table, keys[n]), KeyTable::kNone) << keys[n];
    ASSERT_EQ(table.Add(keys[n], KeyHash(keys[n])), n);
  }
  const KeyTable copy = table;
  table.Add("added after the copy", KeyHash("added after the copy"));
  for (const KeyTable* each : {static_cast<const KeyTable*>(&table), &copy}) {
    for (std::size_t n = 0; n < keys.size(); ++n) {
      ASSERT_EQ(Find(*each, keys[n]), n) << keys[n];
      for (const std::string& other :
           {keys[n] + "x", "y" + keys[n].substr(std::min<std::size_t>(1, keys[n].size())),
            keys[n].empty() ? std::string("\0", 1) : keys[n].substr(0, keys[n].size() - 1) + "y"}) {
        EXPECT_EQ(Find(*each, other), KeyTable::kNone) << other;
      }
    }
  }
  EXPECT_EQ(Find(copy, "added after the copy"), KeyTable::kNone);
  EXPECT_EQ(Find(table, "added after the copy"), keys.size());
}

}  // namespace
}  // namespace varkello
