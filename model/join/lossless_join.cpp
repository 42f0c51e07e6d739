// The lossless-join test: closures and a growth through the schemas settle most inputs; a sparse
// chase settles the rest, within a bound on its memory.
#include "model/join/lossless_join.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <numeric>
#include <span>

#include "model/closure/closure_engine.h"
#include "model/core/dependency_list.h"
#include "model/core/internal/stamped_set.h"
#include "model/core/internal/strong_components.h"
#include "model/join/chase.h"
#include "model/join/stuck_growth.h"

namespace fdp {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Strongly connected components of the graph attribute -> dependency -> attribute (left side to
// dependency to right side). Nodes 0 .. n-1 are the attributes, n + d dependency d.
std::vector<std::uint32_t> components(const Decomposition& record, std::uint32_t& count) {
  const std::size_t n = record.names().size();
  const std::size_t nodes = n + record.dependencyCount();
  const auto edges = dependencyGraph(record, n);
  std::vector<std::uint32_t> component = strongComponents(edges);
  count = component.empty() ? 0 : *std::max_element(component.begin(), component.end()) + 1;
  // A component with an edge into it from another one is not a source.
  std::vector<char> entered(count, 0);
  for (std::uint32_t from = 0; from < nodes; ++from) {
    for (std::uint32_t to : edges[from]) {
      if (component[to] != component[from]) entered[component[to]] = 1;
    }
  }
  for (std::uint32_t& c : component) {
    if (entered[c]) c = kNone;
  }
  component.resize(n);
  return component;  // per attribute: its component when that is a source, else kNone
}

}  // namespace

LosslessJoin::LosslessJoin(const Decomposition& record, PreservationEngine& engine,
                           std::size_t memoryBound, JoinShortcuts shortcuts, ChaseSteps* steps)
    : record_(record), engine_(engine), steps_(steps) {
  result_.rows = record.schemaCount();
  result_.columns = record.names().size();
  result_.memoryBound = memoryBound;
  if (shortcuts == JoinShortcuts::kUse) {
    decide();
  } else {
    chase({}, shortcuts == JoinShortcuts::kSkipHashed);
  }
}

LosslessJoin::~LosslessJoin() = default;

// Schemas that may have every attribute in their closure. Nothing derives an attribute that no
// right side holds, so such a schema holds all of those. Nor does anything outside a source
// component of the dependency graph derive into it, so such a schema meets every source
// component; that test costs more and runs only when the first leaves many schemas.
std::vector<std::size_t> LosslessJoin::keyCandidates() {
  const std::size_t columns = record_.names().size();
  StampedSet derivable(columns);
  for (std::size_t d = 0; d < record_.dependencyCount(); ++d) {
    for (AttributeId b : record_.rhsIds(d)) derivable.insert(b);
  }
  std::size_t underivable = 0;
  for (AttributeId a = 0; a < columns; ++a) underivable += derivable.contains(a) ? 0 : 1;
  std::vector<std::size_t> out;
  for (std::size_t s = 0; s < record_.schemaCount(); ++s) {
    std::size_t held = 0;
    for (AttributeId a : record_.schemaIds(s)) held += derivable.contains(a) ? 0 : 1;
    if (held == underivable) out.push_back(s);
  }
  constexpr std::size_t kFew = 16;
  if (out.size() <= kFew) return out;

  std::uint32_t count = 0;
  const std::vector<std::uint32_t> source = components(record_, count);
  std::vector<char> isSource(count, 0);
  std::uint32_t sources = 0;
  for (std::uint32_t c : source) {
    if (c != kNone && !isSource[c]) {
      isSource[c] = 1;
      ++sources;
    }
  }
  StampedSet met(count);
  std::erase_if(out, [&](std::size_t s) {
    met.clear();
    std::uint32_t hit = 0;
    for (AttributeId a : record_.schemaIds(s)) {
      if (source[a] != kNone && met.insert(source[a])) ++hit;
    }
    return hit != sources;
  });
  return out;
}

void LosslessJoin::decide() {
  JoinTest& out = result_;
  if (out.rows == 0) {
    out.certificate = JoinTest::NoSchemas{};
    return;
  }
  std::vector<char> held(out.columns, 0);
  for (std::size_t s = 0; s < out.rows; ++s) {
    for (AttributeId a : record_.schemaIds(s)) held[a] = 1;
  }
  const NameTable& names = record_.names();
  std::optional<AttributeId> unheld;
  for (AttributeId a = 0; a < out.columns; ++a) {
    if (held[a]) continue;
    if (!unheld || names.less(a, *unheld)) unheld = a;
  }
  if (unheld) {
    out.certificate = JoinTest::Unheld{*unheld};
    return;
  }

  // A few schemas whose closure is everything are enough to start growths from.
  constexpr std::size_t kGrowths = 4;
  std::vector<std::size_t> keys;
  {
    ClosureEngine closure(record_);
    for (std::size_t s : keyCandidates()) {
      std::size_t found = 0;
      closure.computeUntil(record_.schemaIds(s),
                           [&found, this](AttributeId) { return ++found == result_.columns; });
      if (found == out.columns) keys.push_back(s);
      if (keys.size() == kGrowths) break;
    }
  }
  if (keys.empty()) {
    out.certificate = JoinTest::Closures{};
    return;
  }
  // A growth from a whole schema: each step is a merge of that row with another schema's row.
  std::vector<AttributeId> everything(out.columns);
  std::iota(everything.begin(), everything.end(), AttributeId{0});
  std::vector<std::pair<std::size_t, std::vector<AttributeId>>> grown;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::vector<SchemaStep> steps;
    const auto z = engine_.reach(record_.schemaIds(keys[i]), everything, &steps);
    if (z.size() == out.columns) {
      out.certificate = JoinTest::Growth{keys[i], std::move(steps)};
      return;
    }
    grown.emplace_back(keys[i], std::vector<AttributeId>(z.begin(), z.end()));
  }
  for (const auto& [row, z] : grown) {
    if (certifyStuckGrowth(z)) {
      out.certificate = JoinTest::StuckGrowth{row};
      return;
    }
  }
  chase(grown, false);
}

bool LosslessJoin::certifyStuckGrowth(std::span<const AttributeId> reached) {
  if (!closure_) closure_.emplace(record_);
  assert(result_.rows == record_.schemaCount() && "one row per schema");
  stuck_ = fdp::certifyStuckGrowth(record_, *closure_, reached);
  return stuck_.has_value();
}

void LosslessJoin::chase(const std::vector<std::pair<std::size_t, std::vector<AttributeId>>>& grown,
                         bool hashedCells) {
  JoinTest& out = result_;
  chase_ = std::make_unique<Chase>(record_, out.memoryBound, hashedCells, steps_);
  // Seeded rows are no first table: a list would not replay from one.
  if (steps_ != nullptr && !grown.empty()) steps_->listed = false;
  for (const auto& [row, z] : grown) chase_->seed(row, z);
  const Chase::Outcome outcome = chase_->run();
  if (outcome == Chase::Outcome::kOverBound) {
    out.certificate = JoinTest::OverBound{chase_->cells()};
    return;
  }
  JoinTest::Chased chased{chase_->cells(), std::nullopt};
  if (outcome == Chase::Outcome::kLossless) chased.fullRow = chase_->fullRow();
  out.certificate = chased;
}

std::vector<std::uint32_t> LosslessJoin::certificateRow(std::size_t row) {
  assert(row < result_.rows && "no such row");
  switch (result_.method()) {
    case JoinMethod::kChase:
      assert(chase_ && "a chased test keeps its table");
      return result_.lossless() ? std::vector<std::uint32_t>{} : chase_->row(row);
    case JoinMethod::kClosures:
      return closureRow(row);
    case JoinMethod::kStuckGrowth: {
      // Schemas that share a row of the certificate share its symbols everywhere.
      assert(stuck_ && "a stuck growth keeps its certificate");
      const std::uint32_t set = stuck_->rowSet[row];
      std::vector<std::uint32_t> out(result_.columns, stuck_->owners[set] + 1);
      for (AttributeId a : stuck_->sets[set]) out[a] = 0;
      return out;
    }
    case JoinMethod::kNoSchemas:
    case JoinMethod::kUnheld:
    case JoinMethod::kGrowth:
    case JoinMethod::kOverBound:
      return {};
  }
  return {};
}

std::vector<std::uint32_t> LosslessJoin::closureRow(std::size_t row) {
  std::vector<std::uint32_t> out(result_.columns, static_cast<std::uint32_t>(row + 1));
  if (!closure_) closure_.emplace(record_);
  closure_->compute(record_.schemaIds(row));
  for (AttributeId a : closure_->members()) out[a] = 0;
  return out;
}

JoinTest decideLosslessJoin(const Decomposition& record, std::size_t memoryBound) {
  PreservationEngine engine(record);
  return LosslessJoin(record, engine, memoryBound).result();
}

}  // namespace fdp
