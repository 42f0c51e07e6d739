// Fuzz target: any text through --from-sql's reader. A refused text names a line of it; a read
// one gives a schema per table and dependencies inside their table, and its tables written by
// synthesize --sql's writer read back as the same schemas with the same keys.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/sql_catalog.h"
#include "app/fddesign/design_commands.h"
#include "app/fddesign/design_sql.h"
#include "fuzz/fuzz_check.h"
#include "model/core/dependency_list.h"

namespace {

// Small budgets keep long inputs fast; keys left open are not compared.
constexpr std::uint64_t kBudget = 200'000;

bool insideOneSchema(const fdp::RankedRecord& input, std::size_t d) {
  const auto lhs = input.dependencies.lhs(d);
  const auto rhs = input.dependencies.rhs(d);
  return std::any_of(input.schemas.begin(), input.schemas.end(), [&](const fdp::RankSet& schema) {
    return fdp::isSubset(lhs, schema) && fdp::isSubset(rhs, schema);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fdp::SqlCatalog catalog;
  const std::string refused = fdp::readSqlCatalog(text, catalog);
  if (!refused.empty()) {
    FDP_FUZZ_CHECK(refused.starts_with("line ") || refused == "out of memory");
    FDP_FUZZ_CHECK(catalog.tables.empty() && catalog.record.schemaCount() == 0);
    return 0;
  }
  FDP_FUZZ_CHECK(catalog.tables.size() == catalog.record.schemaCount());
  const fdp::RankedRecord input = fdp::rankRecord(catalog.record);
  for (std::size_t d = 0; d < input.dependencies.size(); ++d) {
    FDP_FUZZ_CHECK(!input.dependencies.lhs(d).empty() && !input.dependencies.rhs(d).empty());
    FDP_FUZZ_CHECK(insideOneSchema(input, d));
  }

  std::string written, notes;
  FDP_FUZZ_CHECK(fdp::appendSchemasSql(input, input.schemas, kBudget, written, notes).empty());
  fdp::SqlCatalog back;
  FDP_FUZZ_CHECK(fdp::readSqlCatalog(written, back).empty());
  const fdp::RankedRecord again = fdp::rankRecord(back.record);
  FDP_FUZZ_CHECK(again.names == input.names && again.schemas == input.schemas);
  const std::vector<fdp::SchemaAnalysis> before = fdp::normalFormsAnswer(input, kBudget);
  const std::vector<fdp::SchemaAnalysis> after = fdp::normalFormsAnswer(again, kBudget);
  for (std::size_t s = 0; s < before.size(); ++s) {
    if (!before[s].keys.complete || !after[s].keys.complete) continue;
    FDP_FUZZ_CHECK(before[s].keys.keys == after[s].keys.keys);
  }
  return 0;
}
