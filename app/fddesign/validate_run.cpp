#include "app/fddesign/validate_run.h"

#include <string>
#include <vector>

#include "app/fddesign/design_json.h"
#include "app/fddesign/design_text.h"
#include "model/data/table_check.h"

namespace fdp {
namespace {

DesignRun tableFault(std::string_view path, const CsvError& error) {
  return designMisuse(std::string(path) + ": line " + std::to_string(error.line) + ": " +
                      error.message);
}

}  // namespace

DesignRun runValidate(const DesignRequest& request, const Decomposition& record,
                      std::span<const InputWarning> warnings, CsvTableReader& table,
                      std::string_view tablePath) {
  if (request.strict && !warnings.empty()) return designMisuse(std::string(kStrictStop));
  const RankedRecord ranked = rankRecord(record);
  if (!table.readHeader()) return tableFault(tablePath, *table.error());

  std::vector<ColumnRule> rules;
  ValidateAnswer answer;
  std::string message = validateRules(ranked, table.header(), rules, answer.over);
  if (!message.empty()) return designMisuse(std::string(tablePath) + ": " + message);
  answer.columns = table.header().size();
  answer.empty = request.empty;

  TableCheck check(answer.columns, std::move(rules), request.empty);
  CsvRow row;
  while (table.next(row)) check.addRow(row.fields, row.line);
  if (table.error()) return tableFault(tablePath, *table.error());
  answer.rows = check.rows();
  answer.verdicts = check.verdicts();

  DesignRun run;
  for (const RuleVerdict& v : answer.verdicts) {
    if (!v.holds) run.outcome = DesignRun::Outcome::kRequirementFails;
  }
  if (request.json) {
    appendValidateJson({designCommandName(DesignCommand::kValidate), warnings}, ranked, answer,
                       run.out);
  } else {
    appendValidateText(ranked, answer, run.out);
  }
  return run;
}

}  // namespace fdp
