// Certificates for fdexplain: derivations that cite proven dependencies, counterexamples for lost
// ones, and the lossless-join test, produced one dependency at a time.
#include "model/explain/explanation.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <type_traits>
#include <variant>

namespace fdp {

namespace {

// The rules fire on 256 looks plus 8 per name of the dependency: past that they give way to the
// growth, or a long way round through the rules (a cycle walked forwards to reach the name just
// behind the start) would cost the whole input for every dependency.
constexpr std::uint64_t kFixedLooks = 256;
constexpr std::uint64_t kLooksPerName = 8;

// A rule waits on its left side's rarest name. The look-ahead serves a star's centre, which holds
// thousands of rules with the one wanted maybe last; only for a name that few rules give, as one
// that thousands give (a chain's end) would spend the budget on rules whose left side is far away.
constexpr WatchedClosureBase::Options kRuleOrder{
    .start = WatchedClosureBase::StartOrder::kRarestName, .lookAhead = 16};

}  // namespace

Explainer::Explainer(const Decomposition& record, std::size_t chaseMemory)
    : record_(record),
      chaseMemory_(chaseMemory),
      engine_(record),
      order_(nameOrder(record.names())),
      kind_(verdicts()),
      schemaOf_(record.dependencyCount(), 0),
      preserved_(std::find(kind_.begin(), kind_.end(), Kind::kLost) == kind_.end()),
      rules_(
          record, order_.names.size(),
          [this](std::size_t d) { return kind_[d] == Kind::kPreserved; }, kRuleOrder),
      needed_(record.names().size(), 0),
      inLhs_(record.names().size(), 0) {}

// Every verdict first: a derivation may cite any dependency that it is allowed to.
std::vector<Explainer::Kind> Explainer::verdicts() {
  std::vector<Kind> kind(record_.dependencyCount(), Kind::kLost);
  RankSet lhs, rhs;
  for (std::size_t d = 0; d < kind.size(); ++d) {
    if (!engine_.preserves(d)) continue;
    rankInto(record_.lhsIds(d), order_.rankOf, lhs);
    rankInto(record_.rhsIds(d), order_.rankOf, rhs);
    // Inside a schema or derived: found out when first needed, as most never are cited.
    kind[d] = isSubset(rhs, lhs) ? Kind::kTrivial : Kind::kPreserved;
  }
  return kind;
}

void Explainer::ranksInto(std::span<const AttributeId> ids, RankSet& out) const {
  out.clear();
  for (AttributeId a : ids) out.push_back(order_.rankOf[a]);
  std::sort(out.begin(), out.end());
}

void Explainer::toRanks(std::vector<AttributeId>& ids) const {
  static_assert(std::is_same_v<AttributeId, Rank>);
  for (AttributeId& a : ids) a = order_.rankOf[a];
  std::sort(ids.begin(), ids.end());
}

std::vector<DerivationStep> Explainer::ranked(std::vector<SchemaStep>&& steps) const {
  std::vector<DerivationStep> out;
  out.reserve(steps.size());
  for (SchemaStep& step : steps) {
    toRanks(step.from);
    toRanks(step.gained);
    out.push_back({step.schema, std::nullopt, std::move(step.from), std::move(step.gained)});
  }
  return out;
}

Explainer::Kind Explainer::kindOf(std::size_t index) {
  if (kind_[index] != Kind::kPreserved) return kind_[index];
  if (const auto schema = engine_.firstSchemaHolding(index)) {
    kind_[index] = Kind::kInside;
    schemaOf_[index] = static_cast<std::uint32_t>(*schema);
  } else {
    kind_[index] = Kind::kDerived;
  }
  return kind_[index];
}

// Inline: asked for every rule the closure looks at.
inline bool Explainer::citable(std::size_t cited, std::size_t by) {
  const Kind kind = kindOf(cited);
  if (kind == Kind::kInside) return true;
  if (kind != Kind::kDerived || cited == by) return false;
  const std::size_t mine = record_.lhsIds(by).size();
  const std::size_t theirs = record_.lhsIds(cited).size();
  return theirs < mine || (theirs == mine && cited > by);
}

const DependencyExplanation& Explainer::dependency(std::size_t index) {
  assert(index < kind_.size() && "no such dependency");
  const auto lhs = record_.lhsIds(index);
  const auto rhs = record_.rhsIds(index);
  DependencyExplanation& out = current_;
  rankInto(lhs, order_.rankOf, out.lhs);
  rankInto(rhs, order_.rankOf, out.rhs);
  out.steps.clear();
  out.derivable.clear();
  out.unreachable.clear();
  out.schema = 0;
  out.preserved = false;
  const Kind kind = kindOf(index);
  switch (kind) {
    case Kind::kTrivial:
      out.preserved = true;
      out.certificate = Certificate::kTrivial;
      return out;
    case Kind::kInside:
      out.preserved = true;
      out.certificate = Certificate::kInsideSchema;
      out.schema = schemaOf_[index];
      return out;
    case Kind::kLost:
      explainLost(index, out);
      return out;
    case Kind::kPreserved:
      assert(false && "kindOf settles every preserved dependency");
      break;
    case Kind::kDerived:
      break;
  }
  out.preserved = true;
  out.certificate = Certificate::kDerived;
  // Which rule gains a name first, and so every certificate, rests on the watched order of the
  // closure, its look-ahead and its budget: a counting closure would fire in another order.
  const std::uint64_t budget = kFixedLooks + kLooksPerName * (lhs.size() + rhs.size());
  const auto end = rules_.compute(
      lhs, rhs, budget, [this, index](std::uint32_t rule) { return citable(rule, index); });
  if (end == WatchedClosureBase::End::kOutOfBudget) {
    // The growth derives everything from the left side alone.
    growRest(index, lhs, out.steps);
  } else {
    stepsOfFiredRules(out.steps);
    if (end == WatchedClosureBase::End::kClosed) growRest(index, rules_.members(), out.steps);
  }
  prune(out.steps, out.lhs, out.rhs);
  assert(!out.steps.empty() && "a derived dependency takes at least one step");
  return out;
}

void Explainer::explainLost(std::size_t index, DependencyExplanation& out) {
  out.certificate = Certificate::kLost;
  ranksInto(engine_.reach(record_.lhsIds(index), record_.rhsIds(index)), out.derivable);
  // Right sides are in name order: what is left out ascends in rank.
  for (AttributeId a : record_.rhsIds(index)) {
    if (!engine_.inZ(a)) out.unreachable.push_back(order_.rankOf[a]);
  }
}

// One step per fired rule: a schema step for a rule inside a schema, a citation otherwise. Both
// sides ascend in rank: the record keeps a left side in name order, and what a rule gained
// follows its right side.
void Explainer::stepsOfFiredRules(std::vector<DerivationStep>& steps) const {
  const auto firings = rules_.firings();
  const auto members = rules_.members();
  steps.reserve(firings.size());
  for (const WatchedClosureBase::Firing& fired : firings) {
    DerivationStep step;
    rankInto(record_.lhsIds(fired.rule), order_.rankOf, step.from);
    rankInto(members.subspan(fired.begin, fired.end - fired.begin), order_.rankOf, step.gained);
    if (kind_[fired.rule] == Kind::kInside) {
      step.schema = schemaOf_[fired.rule];
    } else {
      assert(kind_[fired.rule] == Kind::kDerived && "only preserved rules fire");
      step.cited = fired.rule;
    }
    steps.push_back(std::move(step));
  }
}

// The growth through the schemas takes over where the rules stopped, from all they reached.
void Explainer::growRest(std::size_t index, std::span<const AttributeId> reached,
                         std::vector<DerivationStep>& steps) {
  const auto rhs = record_.rhsIds(index);
  std::vector<SchemaStep> grown;
  engine_.reach(reached, rhs, &grown);
  assert(std::all_of(rhs.begin(), rhs.end(), [this](AttributeId a) { return engine_.inZ(a); }) &&
         "a preserved dependency's growth reaches its right side");
  std::vector<DerivationStep> converted = ranked(std::move(grown));
  steps.insert(steps.end(), std::make_move_iterator(converted.begin()),
               std::make_move_iterator(converted.end()));
}

// Keeps, in place and in order, only the steps the right side needs: walking back, a step stays
// when it gained a needed name, and then the names it started from become needed. Each name is
// gained by one step only. Both mark vectors are all zero before and after.
void Explainer::prune(std::vector<DerivationStep>& steps, std::span<const Rank> lhs,
                      std::span<const Rank> rhs) {
  std::vector<char>& needed = needed_;
  std::vector<char>& inLhs = inLhs_;
  for (Rank a : lhs) inLhs[a] = 1;
  for (Rank a : rhs) needed[a] = inLhs[a] ? 0 : 1;
  std::size_t kept = steps.size();  // the kept steps fill [kept, size)
  for (std::size_t i = steps.size(); i-- > 0;) {
    DerivationStep& step = steps[i];
    std::erase_if(step.gained, [&needed](Rank a) {
      if (!needed[a]) return true;
      needed[a] = 0;
      return false;
    });
    if (step.gained.empty()) continue;
    for (Rank a : step.from) needed[a] = inLhs[a] ? 0 : 1;
    if (--kept != i) steps[kept] = std::move(step);
  }
  steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(kept));
  for (Rank a : lhs) inLhs[a] = 0;
  for (Rank a : rhs) needed[a] = 0;
  for (const DerivationStep& step : steps) {
    for (Rank a : step.from) needed[a] = 0;
  }
}

RankSet Explainer::unheld() const {
  // By id: the record keeps the schemas so.
  std::vector<char> held(order_.names.size(), 0);
  for (std::size_t s = 0; s < record_.schemaCount(); ++s) {
    for (AttributeId a : record_.schemaIds(s)) held[a] = 1;
  }
  RankSet out;
  for (std::size_t d = 0; d < record_.dependencyCount(); ++d) {
    for (auto side : {record_.lhsIds(d), record_.rhsIds(d)}) {
      for (AttributeId a : side) {
        if (held[a]) continue;
        held[a] = 1;  // listed once
        out.push_back(order_.rankOf[a]);
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

const JoinExplanation& Explainer::join() {
  if (lossless_) return join_;
  lossless_.emplace(record_, engine_, chaseMemory_);
  join_.test = lossless_->result();
  if (auto* growth = std::get_if<JoinTest::Growth>(&join_.test.certificate)) {
    join_.steps = ranked(std::move(growth->steps));
    growth->steps.clear();
  }
  if (const auto* unheld = std::get_if<JoinTest::Unheld>(&join_.test.certificate)) {
    join_.unheld = order_.rankOf[unheld->attribute];
  }
  return join_;
}

std::vector<std::uint32_t> Explainer::joinRow(std::size_t row) {
  join();
  const std::vector<std::uint32_t> byId = lossless_->certificateRow(row);
  if (byId.empty()) return {};
  std::vector<std::uint32_t> out(byId.size());
  for (std::size_t a = 0; a < byId.size(); ++a) out[order_.rankOf[a]] = byId[a];
  return out;
}

Explanation explain(const Decomposition& record, std::size_t chaseMemory) {
  Explainer explainer(record, chaseMemory);
  Explanation out;
  out.attributes = explainer.attributes();
  for (std::size_t s = 0; s < explainer.schemaCount(); ++s) {
    out.schemas.push_back(explainer.schema(s));
  }
  for (std::size_t d = 0; d < explainer.dependencyCount(); ++d) {
    out.dependencies.push_back(explainer.dependency(d));
  }
  out.unheld = explainer.unheld();
  out.join = explainer.join();
  for (std::size_t r = 0; r < explainer.schemaCount(); ++r) {
    std::vector<std::uint32_t> row = explainer.joinRow(r);
    if (row.empty()) break;
    out.joinTable.push_back(std::move(row));
  }
  out.preserved = explainer.preserved();
  return out;
}

}  // namespace fdp
