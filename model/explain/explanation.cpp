// Certificates for fdexplain: derivations that cite proven dependencies, counterexamples for lost
// ones, and the lossless-join test, produced one dependency at a time.
#include "model/explain/explanation.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <type_traits>
#include <variant>

namespace fdp {

Explainer::Explainer(const Decomposition& record, std::size_t chaseMemory)
    : record_(record),
      chaseMemory_(chaseMemory),
      engine_(record),
      ranked_(rankRecord(record)),
      kind_(record.dependencyCount(), Kind::kLost),
      schemaOf_(record.dependencyCount(), 0),
      z_(record.names().size()),
      target_(record.names().size()),
      watchHead_(record.names().size()),
      needed_(record.names().size(), 0),
      inLhs_(record.names().size(), 0) {
  const std::size_t n = ranked_.names.size();
  const DependencyList& f = ranked_.dependencies;
  // Every verdict first: a derivation may cite any dependency that it is allowed to.
  std::vector<std::uint32_t> lhsUses(n, 0);
  for (std::size_t d = 0; d < f.size(); ++d) {
    if (!engine_.preserves(d)) {
      preserved_ = false;
      continue;
    }
    if (isSubset(f.rhs(d), f.lhs(d))) {
      kind_[d] = Kind::kTrivial;
      continue;
    }
    // Inside a schema or derived: found out when first needed, as most never are cited.
    kind_[d] = Kind::kPreserved;
    for (Rank a : f.lhs(d)) ++lhsUses[a];
  }
  const auto isRule = [this](std::size_t d) { return kind_[d] == Kind::kPreserved; };
  // Empty left sides are listed under key n.
  rulesByRarest_ = CompressedIndex<std::uint32_t>::build(n + 1, [&](auto emit) {
    for (std::size_t d = 0; d < f.size(); ++d) {
      if (!isRule(d)) continue;
      const auto lhs = f.lhs(d);
      const auto rarest = std::min_element(
          lhs.begin(), lhs.end(), [&lhsUses](Rank x, Rank y) { return lhsUses[x] < lhsUses[y]; });
      emit(rarest == lhs.end() ? n : *rarest, static_cast<std::uint32_t>(d));
    }
  });
  rulesProducing_ = CompressedIndex<std::uint32_t>::build(n, [&](auto emit) {
    for (std::size_t d = 0; d < f.size(); ++d) {
      if (!isRule(d)) continue;
      for (Rank b : f.rhs(d)) emit(b, static_cast<std::uint32_t>(d));
    }
  });
}

void Explainer::ranksInto(std::span<const AttributeId> ids, RankSet& out) const {
  out.clear();
  for (AttributeId a : ids) out.push_back(ranked_.rankOf[a]);
  std::sort(out.begin(), out.end());
}

void Explainer::toRanks(std::vector<AttributeId>& ids) const {
  static_assert(std::is_same_v<AttributeId, Rank>);
  for (AttributeId& a : ids) a = ranked_.rankOf[a];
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

bool Explainer::citable(std::size_t cited, std::size_t by) {
  const Kind kind = kindOf(cited);
  if (kind == Kind::kInside) return true;
  if (kind != Kind::kDerived || cited == by) return false;
  const std::size_t mine = ranked_.dependencies.lhs(by).size();
  const std::size_t theirs = ranked_.dependencies.lhs(cited).size();
  return theirs < mine || (theirs == mine && cited > by);
}

const DependencyExplanation& Explainer::dependency(std::size_t index) {
  assert(index < kind_.size() && "no such dependency");
  const auto lhs = ranked_.dependencies.lhs(index);
  const auto rhs = ranked_.dependencies.rhs(index);
  DependencyExplanation& out = current_;
  out.lhs.assign(lhs.begin(), lhs.end());
  out.rhs.assign(rhs.begin(), rhs.end());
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
  if (!fireCitedRules(index) && budget_ == 0) {
    // Out of budget: the growth derives everything from the left side alone.
    fired_.clear();
    zList_.assign(lhs.begin(), lhs.end());
  }
  stepsOfFiredRules(out.steps);
  if (missing_ != 0) growRest(index, out.steps);
  prune(out.steps, lhs, rhs);
  assert(!out.steps.empty() && "a derived dependency takes at least one step");
  return out;
}

void Explainer::explainLost(std::size_t index, DependencyExplanation& out) {
  out.certificate = Certificate::kLost;
  ranksInto(engine_.reach(record_.lhsIds(index), record_.rhsIds(index)), out.derivable);
  // Right sides ascend in rank: what is left out ascends too.
  for (Rank a : ranked_.dependencies.rhs(index)) {
    if (!engine_.inZ(ranked_.idOf[a])) out.unreachable.push_back(a);
  }
}

// Fires the rules dependency `index` may cite, breadth first from its left side, until the right
// side is reached; a rule waits on the first attribute of its left side still missing. True when
// the right side was reached. What each rule gained is its stretch of zList_ in fired_. Which
// rule gains a name first, and so every certificate, rests on that watch, on the look-ahead for
// right-side names and on the budget: a counting closure would fire in another order.
bool Explainer::fireCitedRules(std::size_t index) {
  const DependencyList& f = ranked_.dependencies;
  const auto lhs = f.lhs(index);
  const auto rhs = f.rhs(index);
  z_.clear();
  target_.clear();
  watchHead_.clear();
  watches_.clear();
  zList_.clear();
  fired_.clear();
  missing_ = 0;
  for (Rank a : rhs) missing_ += target_.insert(a) ? 1 : 0;
  const auto add = [&](Rank a) {
    if (!z_.insert(a)) return;
    zList_.push_back(a);
    if (target_.contains(a)) {
      assert(missing_ > 0 && "each target name joins once");
      --missing_;
    }
  };
  for (Rank a : lhs) add(a);
  // The rules only shorten certificates: past a small budget they give way to the growth, or a
  // long way round through the rules (a cycle walked forwards to reach the name just behind the
  // start) would cost the whole input for every dependency.
  budget_ = 256 + 8 * (lhs.size() + rhs.size());
  // A rule fires when its whole left side is reached; otherwise it waits on a missing name
  // (`wait`), or is left alone when it was only looked at for the names it gives.
  const auto done = [&] { return budget_ == 0 || missing_ == 0; };
  const auto check = [&](std::uint32_t rule, bool wait) {
    if (done()) return;
    --budget_;
    if (!citable(rule, index)) return;
    for (Rank a : f.lhs(rule)) {
      if (z_.contains(a)) continue;
      if (!wait) return;
      watches_.push_back({rule, watchHead_.get(a)});
      watchHead_.set(a, static_cast<std::uint32_t>(watches_.size()));
      return;
    }
    // What the rule gains is the stretch it adds to zList_; steps are built only if kept.
    const auto begin = static_cast<std::uint32_t>(zList_.size());
    for (Rank b : f.rhs(rule)) add(b);
    if (zList_.size() != begin) {
      fired_.push_back({rule, begin, static_cast<std::uint32_t>(zList_.size())});
    }
  };
  for (std::uint32_t rule : rulesByRarest_[ranked_.names.size()]) check(rule, true);
  for (std::size_t k = 0; k < zList_.size() && !done(); ++k) {
    // First the rules that give a missing right-side name: a star's centre holds thousands of
    // rules, and the one wanted may come last.
    // Only for a name that few rules give: one that thousands give (a chain's end) would spend
    // the budget on rules whose left side is far away.
    constexpr std::size_t kFewProducers = 16;
    for (Rank t : rhs) {
      if (z_.contains(t) || rulesProducing_[t].size() > kFewProducers) continue;
      for (std::uint32_t rule : rulesProducing_[t]) {
        if (done()) break;
        check(rule, false);
      }
    }
    const Rank a = zList_[k];
    for (std::uint32_t rule : rulesByRarest_[a]) {
      if (done()) break;
      check(rule, true);
    }
    for (std::uint32_t w = watchHead_.get(a); w != 0 && !done();) {
      const auto [rule, next] = watches_[w - 1];
      check(rule, true);
      w = next;
    }
  }
  return missing_ == 0;
}

// One step per fired rule: a schema step for a rule inside a schema, a citation otherwise. Both
// sides ascend: a left side in rank order, and what a rule gained in the order of its right side.
void Explainer::stepsOfFiredRules(std::vector<DerivationStep>& steps) const {
  steps.reserve(fired_.size());
  for (const Fired& fired : fired_) {
    DerivationStep step;
    const auto from = ranked_.dependencies.lhs(fired.rule);
    step.from.assign(from.begin(), from.end());
    step.gained.assign(zList_.begin() + fired.begin, zList_.begin() + fired.end);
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
void Explainer::growRest(std::size_t index, std::vector<DerivationStep>& steps) {
  scratch_.clear();
  for (Rank a : zList_) scratch_.push_back(ranked_.idOf[a]);
  const auto rhs = record_.rhsIds(index);
  std::vector<SchemaStep> grown;
  engine_.reach(scratch_, rhs, &grown);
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
  std::vector<char> held(ranked_.names.size(), 0);
  for (const RankSet& schema : ranked_.schemas) {
    for (Rank a : schema) held[a] = 1;
  }
  const DependencyList& f = ranked_.dependencies;
  RankSet out;
  for (std::size_t d = 0; d < f.size(); ++d) {
    for (auto side : {f.lhs(d), f.rhs(d)}) {
      for (Rank a : side) {
        if (held[a]) continue;
        held[a] = 1;  // listed once
        out.push_back(a);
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
  if (const auto* unheld = std::get_if<JoinTest::Unheld>(&join_.test.certificate))
    join_.unheld = ranked_.rankOf[unheld->attribute];
  return join_;
}

std::vector<std::uint32_t> Explainer::joinRow(std::size_t row) {
  join();
  const std::vector<std::uint32_t> byId = lossless_->certificateRow(row);
  if (byId.empty()) return {};
  std::vector<std::uint32_t> out(byId.size());
  for (std::size_t a = 0; a < byId.size(); ++a) out[ranked_.rankOf[a]] = byId[a];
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
