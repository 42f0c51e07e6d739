#include "app/fddesign/discover_run.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "app/common/report_text.h"
#include "app/fddesign/design_json.h"
#include "app/fddesign/design_text.h"
#include "model/data/fd_discovery.h"
#include "model/decomposition.h"

namespace fdp {
namespace {

DesignRun tableFault(std::string_view path, std::uint64_t line, const std::string& message) {
  return designMisuse(std::string(path) + ": line " + std::to_string(line) + ": " + message);
}

// A name the input format would read back as another: a line feed ends its line, a comma splits
// it, an arrow cuts the dependency.
bool writable(std::string_view name) {
  return name.find_first_of(",\n") == std::string_view::npos &&
         name.find("->") == std::string_view::npos;
}

std::string listed(std::span<const std::string_view> names) {
  std::string text;
  appendNamesText(names, text);
  return text;
}

}  // namespace

DesignRun runDiscover(const DesignRequest& request, CsvTableReader& table,
                      std::string_view tablePath) {
  if (!table.readHeader())
    return tableFault(tablePath, table.error()->line, table.error()->message);
  const std::span<const std::string_view> header = table.header();
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (!writable(header[c])) {
      return designMisuse(std::string(tablePath) + ": column " + std::to_string(c + 1) +
                          " has a comma, a line feed or \"->\" in its name, which the input "
                          "format cannot hold");
    }
  }
  if (header.size() > kMaxDiscoveryColumns) {
    return designMisuse(std::string(tablePath) + ": " + std::to_string(header.size()) +
                        " columns; discover takes at most " + std::to_string(kMaxDiscoveryColumns));
  }
  // Columns in name order, so that rank and column number agree and the answer is sorted.
  std::vector<std::uint32_t> order(header.size());
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return header[a] < header[b]; });
  RankedRecord ranked;
  for (std::uint32_t c : order) ranked.names.push_back(header[c]);

  TableNumbering numbering(header.size(), request.empty);
  std::vector<std::string_view> fields(header.size());
  CsvRow row;
  while (table.next(row)) {
    for (std::size_t i = 0; i < order.size(); ++i) fields[i] = row.fields[order[i]];
    numbering.addRow(fields.data());
  }
  if (table.error()) return tableFault(tablePath, table.error()->line, table.error()->message);
  const NumberedTable numbered = numbering.take();
  const DiscoverAnswer answer{numbered.rows, request.empty,
                              discoverDependencies(numbered, request.budget)};
  const Discovery& found = answer.found;
  DesignRun run;
  if (request.json) {
    appendDiscoverJson({designCommandName(DesignCommand::kDiscover), {}}, ranked, answer, run.out);
  } else {
    // The input format has no empty left side ("->A" reads as the empty name), so a column of
    // one value is written as determined by each other column, the least that the format holds.
    Decomposition record;
    record.addSchema(ranked.names);
    std::vector<std::string_view> lhs;
    std::vector<std::string_view> constant;
    for (const FoundDependency& d : found.dependencies) {
      const std::string_view rhs[] = {ranked.names[d.rhs]};
      if (d.lhs.empty()) {
        constant.push_back(rhs[0]);
        for (std::size_t c = 0; c < ranked.names.size(); ++c) {
          if (c == d.rhs) continue;
          const std::string_view other[] = {ranked.names[c]};
          record.addDependency(other, rhs);
        }
        continue;
      }
      lhs.clear();
      for (std::uint32_t c : d.lhs) lhs.push_back(ranked.names[c]);
      record.addDependency(lhs, rhs);
    }
    appendInputText(record, run.out);
    if (!constant.empty()) {
      run.notes +=
          "note: one value in every row, so determined by any column: " + listed(constant) + "\n";
    }
  }
  if (!found.decided) {
    run.outcome = DesignRun::Outcome::kUndecided;
    run.notes += "not decided: " + discoverUndecidedText(ranked, found, request.budget) + "\n";
  }
  return run;
}

}  // namespace fdp
