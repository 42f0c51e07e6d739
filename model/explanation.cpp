/*
 * Builds the complete explanation of one decomposition in a single call. Attributes are first
 * numbered by name, and every set put in the result is translated from record ids to those
 * positions. One PreservationEngine then serves all dependencies in turn: its verdict comes first,
 * then the cheapest certificate that fits, and only a derived dependency has its growth recorded
 * and pruned. The schemas must be scanned before the dependencies, since the unheld names are
 * found by comparing the two. The join test runs last and uses none of these verdicts.
 */
#include "model/explanation.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>

#include "model/preservation_engine.h"

namespace fdp {
namespace {

// Keeps only the steps the right side needs: walking back, a step stays when it gained a needed
// name, and then the names it started from become needed. Each name is gained by one step only.
// Both mark vectors are all zero before and after.
std::vector<SchemaStep> prune(std::vector<SchemaStep> steps, std::span<const AttributeId> lhs,
                              std::span<const AttributeId> rhs, std::vector<char>& needed,
                              std::vector<char>& inLhs) {
  for (AttributeId a : lhs) inLhs[a] = 1;
  for (AttributeId a : rhs) needed[a] = inLhs[a] ? 0 : 1;
  std::vector<SchemaStep> kept;
  // With left side {0}, right side {3} and steps {0} to {1,2}, then {2} to {3}, the last step is
  // kept and makes 2 needed, so the first stays with its gain cut to {2}.
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    std::vector<AttributeId> used;
    for (AttributeId a : step->gained) {
      if (needed[a]) {
        used.push_back(a);
        needed[a] = 0;
      }
    }
    if (used.empty()) continue;
    for (AttributeId a : step->from) needed[a] = inLhs[a] ? 0 : 1;
    step->gained = std::move(used);
    kept.push_back(std::move(*step));
  }
  for (AttributeId a : lhs) inLhs[a] = 0;
  for (AttributeId a : rhs) needed[a] = 0;
  // Kept steps were moved out of `steps`, so their `from` lists are now found in `kept`.
  for (const auto* list : {&steps, &kept}) {
    for (const SchemaStep& step : *list) {
      for (AttributeId a : step.from) needed[a] = 0;
    }
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace

Explanation explain(const Decomposition& record) {
  const NameTable& names = record.names();
  std::vector<AttributeId> byName(names.size());
  std::iota(byName.begin(), byName.end(), AttributeId{0});
  std::sort(byName.begin(), byName.end(),
            [&names](AttributeId a, AttributeId b) { return names.less(a, b); });
  // The inverse of `byName`: names c, a, b with ids 0, 1, 2 give `byName` {1,2,0} and `rank`
  // {2,0,1}.
  std::vector<AttributeIndex> rank(names.size());
  Explanation result;
  result.attributes.reserve(byName.size());
  for (std::size_t i = 0; i < byName.size(); ++i) {
    rank[byName[i]] = static_cast<AttributeIndex>(i);
    result.attributes.emplace_back(names.name(byName[i]));
  }
  const auto indices = [&rank](std::span<const AttributeId> ids) {
    IndexSet out;
    out.reserve(ids.size());
    for (AttributeId a : ids) out.push_back(rank[a]);
    // Ids need not follow name order, so the positions are sorted after translation.
    std::sort(out.begin(), out.end());
    return out;
  };

  std::vector<char> held(names.size(), 0);
  result.schemas.reserve(record.schemaCount());
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    for (AttributeId a : record.schemaIds(s)) held[a] = 1;
    result.schemas.push_back(indices(record.schemaIds(s)));
  }

  PreservationEngine engine(record);
  std::vector<char> scratch(names.size(), 0);
  std::vector<char> marks(names.size(), 0);
  std::vector<char> unheld(names.size(), 0);
  result.dependencies.reserve(record.dependencyCount());
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    const auto lhs = record.lhsIds(d);
    const auto rhs = record.rhsIds(d);
    DependencyExplanation& out = result.dependencies.emplace_back();
    out.lhs = indices(lhs);
    out.rhs = indices(rhs);
    for (std::span<const AttributeId> side : {lhs, rhs}) {
      for (AttributeId a : side) unheld[a] = held[a] ? 0 : 1;
    }
    out.preserved = engine.preserves(d);
    result.preserved = result.preserved && out.preserved;
    if (!out.preserved) {
      out.certificate = Certificate::kLost;
      out.derivable = indices(engine.reach(lhs, rhs));
      // `inZ` reads the set that `reach` has just left in the engine, so this must come before the
      // next `reach`.
      for (AttributeId a : rhs) {
        if (!engine.inZ(a)) out.unreachable.push_back(rank[a]);
      }
      std::sort(out.unreachable.begin(), out.unreachable.end());
      continue;
    }
    for (AttributeId a : lhs) scratch[a] = 1;
    // An empty right side counts as trivial too. This test precedes the schema search, so a
    // trivial dependency inside a schema is still reported as trivial.
    const bool trivial =
        std::all_of(rhs.begin(), rhs.end(), [&](AttributeId a) { return scratch[a] != 0; });
    // `prune` borrows `scratch` as its needed marks and relies on finding it zeroed.
    for (AttributeId a : lhs) scratch[a] = 0;
    if (trivial) {
      out.certificate = Certificate::kTrivial;
      continue;
    }
    if (const auto schema = engine.firstSchemaHolding(d)) {
      out.certificate = Certificate::kInsideSchema;
      out.schema = *schema;
      continue;
    }
    out.certificate = Certificate::kDerived;
    std::vector<SchemaStep> steps;
    engine.reach(lhs, rhs, &steps);
    for (SchemaStep& step : prune(std::move(steps), lhs, rhs, scratch, marks)) {
      out.steps.push_back({step.schema, indices(step.from), indices(step.gained)});
    }
  }
  for (std::size_t a = 0; a < unheld.size(); ++a) {
    if (unheld[a]) result.unheld.push_back(rank[a]);
  }
  // The loop ran in id order, so the positions may be out of order.
  std::sort(result.unheld.begin(), result.unheld.end());
  result.join = chaseJoin(record);
  return result;
}

}  // namespace fdp
