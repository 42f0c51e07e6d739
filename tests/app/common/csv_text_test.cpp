// CSV fields and records as RFC 4180 writes them.
#include "app/common/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace fdp {
namespace {

TEST(CsvTextTest, QuotesAFieldOnlyWhenItMust) {
  struct Case {
    std::string_view field, written;
  };
  const Case cases[] = {
      {"A", "A"},
      {"", ""},
      {"first name", "first name"},  // blanks are part of the field
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"\xff\xfe", "\xff\xfe"},  // bytes pass as they are
  };
  for (const Case& c : cases) {
    // Appended after what is there already.
    std::string out = "x";
    appendCsvField(c.field, out);
    EXPECT_EQ(out.substr(0, 1), "x");
    EXPECT_EQ(out.substr(1), c.written) << c.field;
  }
}

TEST(CsvTextTest, RecordsEndInCrlfAndNeverReadAsAnEmptyLine) {
  struct Case {
    std::vector<std::string_view> fields;
    std::string_view written;
  };
  const Case cases[] = {
      {{"A", "B", "C"}, "A,B,C\r\n"},
      {{"", "A"}, ",A\r\n"},
      {{"A", ""}, "A,\r\n"},
      {{""}, "\"\"\r\n"},
      {{}, "\r\n"},
      {{"a\"b", "c,d"}, "\"a\"\"b\",\"c,d\"\r\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendCsvRecord(c.fields, out);
    EXPECT_EQ(out, c.written);
  }
}

}  // namespace
}  // namespace fdp
