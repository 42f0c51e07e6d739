// Lossless-join certificates checked by brute force over the rows and by replaying steps.
#include "tests/support/join_certificate.h"

#include <algorithm>

#include "tests/reference/textbook_chase.h"

namespace fdp::test_support {
namespace {

// std::includes needs both ranges sorted, which std::set provides.
bool contains(const reference::Names& outer, const reference::Names& inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

}  // namespace

// The shape is checked before anything else, because the later tests index rows by column and rely
// on full width. For schemas {A,B} and {B,C} without dependencies, the rows 0 0 1 and 2 0 0 pass.
std::string lossyCertificateFault(const reference::ReferenceDecomposition& record,
                                  const std::vector<std::vector<std::uint32_t>>& table) {
  const std::vector<std::string> columns = reference::universe(record);
  const auto column = [&columns](const std::string& name) {
    return static_cast<std::size_t>(std::lower_bound(columns.begin(), columns.end(), name) -
                                    columns.begin());
  };
  if (table.size() != record.schemas.size()) return "one row per schema expected";
  for (const auto& row : table) {
    if (row.size() != columns.size()) return "one column per attribute expected";
    if (std::all_of(row.begin(), row.end(), [](std::uint32_t s) { return s == 0; })) {
      return "a row is distinguished everywhere";
    }
  }
  for (std::size_t s = 0; s < record.schemas.size(); ++s) {
    // Any row may supply the projection, not only the one at the schema's own position.
    const bool projected = std::any_of(table.begin(), table.end(), [&](const auto& row) {
      return std::all_of(record.schemas[s].begin(), record.schemas[s].end(),
                         [&](const std::string& name) { return row[column(name)] == 0; });
    });
    if (!projected) return "schema " + std::to_string(s + 1) + " projects no distinguished row";
  }
  for (std::size_t d = 0; d < record.dependencies.size(); ++d) {
    const auto& dependency = record.dependencies[d];
    // Every ordered pair of rows is compared, and a row paired with itself can never fail. With
    // B->C, the rows 0 0 1 and 2 0 0 agree on B but differ on C, so the dependency is reported as
    // broken.
    for (const auto& first : table) {
      for (const auto& second : table) {
        const auto agree = [&](const reference::Names& names) {
          return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            return first[column(name)] == second[column(name)];
          });
        };
        if (agree(dependency.lhs) && !agree(dependency.rhs)) {
          return "dependency " + std::to_string(d + 1) + " is broken";
        }
      }
    }
  }
  return "";
}

// Replays the steps in order from the names of the starting schema. Each step is judged only by
// what earlier steps reached, so the same steps in another order can fail.
std::string growthCertificateFault(const reference::ReferenceDecomposition& record, std::size_t row,
                                   const std::vector<GrowthStep>& steps) {
  if (row >= record.schemas.size()) return "no such row";
  reference::Names z = record.schemas[row];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const GrowthStep& step = steps[i];
    const std::string where = "step " + std::to_string(i + 1) + ": ";
    // Checked before the index is used to fetch the schema.
    if (step.schema >= record.schemas.size()) return where + "no such schema";
    const reference::Names& schema = record.schemas[step.schema];
    if (!contains(schema, step.from) || !contains(schema, step.gained)) {
      return where + "outside its schema";
    }
    // This test must come before the insert below; otherwise a step could justify its start by its
    // own gain.
    if (!contains(z, step.from)) return where + "starts outside what is reached";
    // The closure is recomputed by the slow model under all dependencies. Gaining less than it
    // allows is accepted.
    if (!contains(record.closure(step.from), step.gained)) return where + "gains too much";
    z.insert(step.gained.begin(), step.gained.end());
  }
  // The universe includes names found only in dependencies, so those must be reached too. With no
  // steps at all, the certificate holds only if the starting schema already has every name.
  const std::vector<std::string> all = reference::universe(record);
  if (!contains(z, reference::Names(all.begin(), all.end()))) return "the universe is not reached";
  return "";
}

}  // namespace fdp::test_support
