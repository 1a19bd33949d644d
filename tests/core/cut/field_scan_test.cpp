// The field scan, in each of its forms, against reading the same records one by one: where each
// record ends and what key its field gives must not depend on the 64-byte blocks or the vectors.
#include "core/cut/scan/field_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/cut/scan/field_scan_64.h"
#include "core/shape/record_key.h"

namespace varkello {
namespace {

struct ExpectedRecord {
  std::size_t end;
  std::string key;
};

// The records a byte loop finds (a quote, where quotes count, opens or closes a stretch in which
// the delimiter ends nothing) and the key RecordKey reads from each, up to most of them.
std::vector<ExpectedRecord> RecordsOneByOne(std::string_view text, const FieldScanRule& rule,
                                            std::size_t most) {
  RecordKey keys({static_cast<int>(rule.field), "", "", rule.separator}, rule.quote >= 0,
                 std::nullopt);
  std::vector<ExpectedRecord> records;
  bool inQuote = false;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size() && records.size() < most; ++at) {
    if (rule.quote >= 0 && text[at] == rule.quote) inQuote = !inQuote;
    if (text[at] != rule.delimiter || inQuote) continue;
    records.push_back({at + 1, std::string(keys.KeyOf(text.substr(start, at - start)))});
    start = at + 1;
  }
  return records;
}

TEST(FieldScan, FindsTheRecordsAndKeysThatReadingThemOneByOneFinds) {
  std::vector<std::pair<const char*, record_scan::FieldScan>> scans = {
      {"bytes", record_scan::ScanFieldsPortable}};
#if defined(__x86_64__)
  scans.emplace_back("SSE2", record_scan::ScanFieldsSse2);
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul")) {
    scans.emplace_back("AVX2", record_scan::ScanFieldsAvx2);
  }
#endif
  // Records of a few short fields: quoted ones with doubled quotes and line breaks inside, CR LF
  // endings, empty fields, records shorter than the field looked for, tails of under 64 bytes.
  const std::string alphabet = "ab ,;\t\"\n\r";
  std::mt19937 random(41);
  for (int round = 0; round < 3000; ++round) {
    FieldScanRule rule;
    rule.delimiter = round % 5 == 0 ? ';' : '\n';
    rule.separator = rule.delimiter == ';' ? ',' : ",;\t"[random() % 3];
    rule.quote = round % 3 == 0 ? -1 : '"';
    rule.field = random() % 5;
    std::string text(random() % 400, 'a');
    for (char& byte : text) {
      const auto r = random() % 100;
      byte = r < 50 ? alphabet[r % 2] : alphabet[random() % alphabet.size()];
    }
    const std::size_t most = 1 + random() % 60;
    const std::vector<ExpectedRecord> expected = RecordsOneByOne(text, rule, most);
    for (const auto& [name, scan] : scans) {
      std::vector<RecordField> places(most);
      const std::size_t found = scan(text, rule, places);
      ASSERT_EQ(found, expected.size()) << name << " round " << round;
      RecordKey keys({static_cast<int>(rule.field), "", "", rule.separator}, rule.quote >= 0,
                     std::nullopt);
      for (std::size_t r = 0; r < found; ++r) {
        const RecordField& place = places[r];
        ASSERT_EQ(place.end, expected[r].end) << name << " round " << round << " record " << r;
        if (rule.field == 0) continue;
        std::string key;
        if (place.fieldStart != RecordField::kNone) {
          ASSERT_LE(place.fieldStart, place.fieldEnd) << name << " round " << round;
          ASSERT_LT(place.fieldEnd, place.end) << name << " round " << round;
          key = keys.KeyOfField(
              std::string_view(text).substr(place.fieldStart, place.fieldEnd - place.fieldStart),
              place.fieldEnd + 1 == place.end);
        }
        ASSERT_EQ(key, expected[r].key) << name << " round " << round << " record " << r;
      }
    }
  }
}

}  // namespace
}  // namespace varkello
