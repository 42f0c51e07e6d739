// validate's run: the rules checked on several threads give the bytes of one check over all of
// them, on seeded random tables that fill many batches of rows.
#include "app/fddesign/validate_run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/common/csv_text.h"
#include "app/common/input_reader.h"
#include "app/common/report_text.h"
#include "tests/support/memory_io.h"
#include "tests/support/random_table.h"

namespace fdp {
namespace {

TEST(ValidateRunTest, ThreadsChangeNoByte) {
  for (std::uint32_t seed = 0; seed < 30; ++seed) {
    std::mt19937 random(seed);
    const test_support::Table table =
        test_support::randomTable(random, {.maxColumns = 4,
                                           .maxRows = seed % 5 == 0 ? 40000 : 9000,
                                           .maxDistinct = 5,
                                           .oddValues = seed % 2 == 0});
    std::string csv;
    for (const std::vector<std::string>& row : table) {
      const std::vector<std::string_view> fields(row.begin(), row.end());
      appendCsvRow(fields, csv);
      csv += '\n';
    }
    std::string input = "\n";
    for (int i = 0; i < 7; ++i) {
      const test_support::RandomRule rule = test_support::randomRule(random, table[0].size());
      std::vector<std::string_view> lhs, rhs;
      for (std::uint32_t c : rule.lhs) lhs.push_back(table[0][c]);
      for (std::uint32_t c : rule.rhs) rhs.push_back(table[0][c]);
      // An empty left side is no dependency of the input format: "->B" has the empty name.
      if (lhs.empty()) lhs.push_back(table[0][0]);
      appendNamesText(lhs, input);
      input += "->";
      appendNamesText(rhs, input);
      input += '\n';
    }
    std::vector<InputWarning> warnings;
    const Decomposition record = readInputText(input, &warnings);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (bool json : {false, true}) {
      // One thread, three, and as many as the run picks (more joining once a short table is read).
      const std::size_t threads[] = {1, 3, 0};
      std::string outputs[3];
      for (int i = 0; i < 3; ++i) {
        DesignRequest request;
        request.command = DesignCommand::kValidate;
        request.json = json;
        request.empty = seed % 3 == 0 ? EmptyFields::kDistinct : EmptyFields::kEqual;
        request.threads = threads[i];
        CsvTableReader reader(test_support::memorySource(csv, 4093));
        const DesignRun run = runValidate(request, record, warnings, reader, "t.csv");
        ASSERT_NE(run.outcome, DesignRun::Outcome::kMisuse) << run.notes;
        outputs[i] = run.out;
      }
      EXPECT_EQ(outputs[0], outputs[1]);
      EXPECT_EQ(outputs[0], outputs[2]);
    }
  }
}

}  // namespace
}  // namespace fdp
