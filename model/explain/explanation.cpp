// Certificates for fdexplain: derivations that cite proven dependencies, counterexamples for lost
// ones, and the lossless-join test, produced one dependency at a time.
#include "model/explain/explanation.h"

#include <algorithm>
#include <cassert>
#include <numeric>
#include <type_traits>

namespace fdp {
namespace {

// Keeps, in place and in order, only the steps the right side needs: walking back, a step stays
// when it gained a needed name, and then the names it started from become needed. Each name is
// gained by one step only. The steps hold attribute ids; both mark vectors are all zero before
// and after.
void prune(std::vector<DerivationStep>& steps, std::span<const AttributeId> lhs,
           std::span<const AttributeId> rhs, std::vector<char>& needed, std::vector<char>& inLhs) {
  for (AttributeId a : lhs) inLhs[a] = 1;
  for (AttributeId a : rhs) needed[a] = inLhs[a] ? 0 : 1;
  std::size_t kept = steps.size();  // the kept steps fill [kept, size)
  for (std::size_t i = steps.size(); i-- > 0;) {
    DerivationStep& step = steps[i];
    std::erase_if(step.gained, [&needed](AttributeId a) {
      if (!needed[a]) return true;
      needed[a] = 0;
      return false;
    });
    if (step.gained.empty()) continue;
    for (AttributeId a : step.from) needed[a] = inLhs[a] ? 0 : 1;
    if (--kept != i) steps[kept] = std::move(step);
  }
  steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(kept));
  for (AttributeId a : lhs) inLhs[a] = 0;
  for (AttributeId a : rhs) needed[a] = 0;
  for (const DerivationStep& step : steps) {
    for (AttributeId a : step.from) needed[a] = 0;
  }
}

}  // namespace

Explainer::Explainer(const Decomposition& record, std::size_t chaseMemory)
    : record_(record),
      chaseMemory_(chaseMemory),
      engine_(record),
      kind_(record.dependencyCount(), Kind::kLost),
      schemaOf_(record.dependencyCount(), 0),
      z_(record.names().size()),
      target_(record.names().size()),
      watchHead_(record.names().size()),
      needed_(record.names().size(), 0),
      inLhs_(record.names().size(), 0) {
  const NameTable& names = record.names();
  std::vector<AttributeId> byName(names.size());
  std::iota(byName.begin(), byName.end(), AttributeId{0});
  std::sort(byName.begin(), byName.end(),
            [&names](AttributeId a, AttributeId b) { return names.less(a, b); });
  rank_.resize(names.size());
  attributes_.reserve(names.size());
  for (std::size_t i = 0; i < byName.size(); ++i) {
    rank_[byName[i]] = static_cast<AttributeIndex>(i);
    attributes_.push_back(names.name(byName[i]));
  }

  // Every verdict first: a derivation may cite any dependency that it is allowed to.
  std::vector<std::uint32_t> lhsUses(names.size(), 0);
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    const auto lhs = record.lhsIds(d);
    const auto rhs = record.rhsIds(d);
    if (!engine_.preserves(d)) {
      preserved_ = false;
      continue;
    }
    z_.clear();
    for (AttributeId a : lhs) z_.insert(a);
    if (std::all_of(rhs.begin(), rhs.end(), [this](AttributeId a) { return z_.contains(a); })) {
      kind_[d] = Kind::kTrivial;
      continue;
    }
    // Inside a schema or derived: found out when first needed, as most never are cited.
    kind_[d] = Kind::kPreserved;
    for (AttributeId a : lhs) ++lhsUses[a];
  }
  const auto isRule = [this](std::size_t d) { return kind_[d] == Kind::kPreserved; };
  // Empty left sides are listed under key names.size().
  rulesByRarest_ = CompressedIndex<std::uint32_t>::build(names.size() + 1, [&](auto emit) {
    for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
      if (!isRule(d)) continue;
      const auto lhs = record.lhsIds(d);
      const auto rarest = std::min_element(
          lhs.begin(), lhs.end(),
          [&lhsUses](AttributeId x, AttributeId y) { return lhsUses[x] < lhsUses[y]; });
      emit(rarest == lhs.end() ? names.size() : *rarest, static_cast<std::uint32_t>(d));
    }
  });
  rulesProducing_ = CompressedIndex<std::uint32_t>::build(names.size(), [&](auto emit) {
    for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
      if (!isRule(d)) continue;
      for (AttributeId b : record.rhsIds(d)) emit(b, static_cast<std::uint32_t>(d));
    }
  });
}

IndexSet Explainer::indices(std::span<const AttributeId> ids) const {
  IndexSet out;
  indicesInto(ids, out);
  return out;
}

void Explainer::indicesInto(std::span<const AttributeId> ids, IndexSet& out) const {
  out.clear();
  for (AttributeId a : ids) out.push_back(rank_[a]);
  std::sort(out.begin(), out.end());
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
  const std::size_t mine = record_.lhsIds(by).size();
  const std::size_t theirs = record_.lhsIds(cited).size();
  return theirs < mine || (theirs == mine && cited > by);
}

void Explainer::toIndices(std::vector<AttributeId>& ids) const {
  static_assert(std::is_same_v<AttributeId, AttributeIndex>);
  for (AttributeId& a : ids) a = rank_[a];
  std::sort(ids.begin(), ids.end());
}

std::vector<DerivationStep> Explainer::converted(std::vector<SchemaStep>&& steps) const {
  std::vector<DerivationStep> out;
  out.reserve(steps.size());
  for (SchemaStep& step : steps) {
    toIndices(step.from);
    toIndices(step.gained);
    out.push_back({step.schema, std::nullopt, std::move(step.from), std::move(step.gained)});
  }
  return out;
}

const DependencyExplanation& Explainer::dependency(std::size_t index) {
  const auto lhs = record_.lhsIds(index);
  const auto rhs = record_.rhsIds(index);
  DependencyExplanation& out = current_;
  indicesInto(lhs, out.lhs);
  indicesInto(rhs, out.rhs);
  out.steps.clear();
  out.derivable.clear();
  out.unreachable.clear();
  out.schema = 0;
  out.preserved = false;
  const Kind kind = kindOf(index);
  assert(kind != Kind::kPreserved);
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
    case Kind::kLost: {
      out.certificate = Certificate::kLost;
      indicesInto(engine_.reach(lhs, rhs), out.derivable);
      scratch_.clear();
      for (AttributeId a : rhs) {
        if (!engine_.inZ(a)) scratch_.push_back(a);
      }
      indicesInto(scratch_, out.unreachable);
      return out;
    }
    case Kind::kPreserved:
    case Kind::kDerived:
      break;
  }
  out.preserved = true;
  out.certificate = Certificate::kDerived;

  // Fire the rules this dependency may cite, breadth first from its left side, until the right
  // side is reached; a rule waits on the first attribute of its left side still missing.
  std::vector<DerivationStep>& steps = out.steps;
  z_.clear();
  target_.clear();
  watchHead_.clear();
  watches_.clear();
  zList_.clear();
  fired_.clear();
  std::size_t missing = 0;
  for (AttributeId a : rhs) missing += target_.insert(a) ? 1 : 0;
  const auto add = [&](AttributeId a) {
    if (!z_.insert(a)) return false;
    zList_.push_back(a);
    if (target_.contains(a)) {
      assert(missing > 0);
      --missing;
    }
    return true;
  };
  for (AttributeId a : lhs) add(a);
  // The rules only shorten certificates: past a small budget they give way to the growth, or a
  // long way round through the rules (a cycle walked forwards to reach the name just behind the
  // start) would cost the whole input for every dependency.
  std::size_t budget = 256 + 8 * (lhs.size() + rhs.size());
  // A rule fires when its whole left side is reached; otherwise it waits on a missing name
  // (`wait`), or is left alone when it was only looked at for the names it gives.
  const auto done = [&] { return budget == 0 || missing == 0; };
  const auto check = [&](std::uint32_t rule, bool wait) {
    if (done()) return;
    --budget;
    if (!citable(rule, index)) return;
    for (AttributeId a : record_.lhsIds(rule)) {
      if (z_.contains(a)) continue;
      if (!wait) return;
      watches_.push_back({rule, watchHead_.get(a)});
      watchHead_.set(a, static_cast<std::uint32_t>(watches_.size()));
      return;
    }
    // What the rule gains is the stretch it adds to zList_; steps are built only if kept.
    const auto begin = static_cast<std::uint32_t>(zList_.size());
    for (AttributeId b : record_.rhsIds(rule)) add(b);
    if (zList_.size() != begin) {
      fired_.push_back({rule, begin, static_cast<std::uint32_t>(zList_.size())});
    }
  };
  for (std::uint32_t rule : rulesByRarest_[record_.names().size()]) check(rule, true);
  for (std::size_t k = 0; k < zList_.size() && !done(); ++k) {
    // First the rules that give a missing right-side name: a star's centre holds thousands of
    // rules, and the one wanted may come last.
    // Only for a name that few rules give: one that thousands give (a chain's end) would spend
    // the budget on rules whose left side is far away.
    constexpr std::size_t kFewProducers = 16;
    for (AttributeId t : rhs) {
      if (z_.contains(t) || rulesProducing_[t].size() > kFewProducers) continue;
      for (std::uint32_t rule : rulesProducing_[t]) {
        if (done()) break;
        check(rule, false);
      }
    }
    const AttributeId a = zList_[k];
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
  if (missing != 0 && budget == 0) {
    fired_.clear();
    zList_.assign(lhs.begin(), lhs.end());
  }
  steps.reserve(fired_.size());
  for (const Fired& fired : fired_) {
    DerivationStep step;
    const auto from = record_.lhsIds(fired.rule);
    step.from.assign(from.begin(), from.end());
    step.gained.assign(zList_.begin() + fired.begin, zList_.begin() + fired.end);
    if (kind_[fired.rule] == Kind::kInside) {
      step.schema = schemaOf_[fired.rule];
    } else {
      step.cited = fired.rule;
    }
    steps.push_back(std::move(step));
  }
  if (missing != 0) {
    std::vector<SchemaStep> grown;
    engine_.reach(zList_, rhs, &grown);
    assert(std::all_of(rhs.begin(), rhs.end(), [this](AttributeId a) { return engine_.inZ(a); }));
    steps.reserve(steps.size() + grown.size());
    for (SchemaStep& step : grown) {
      steps.push_back({step.schema, std::nullopt, std::move(step.from), std::move(step.gained)});
    }
  }
  prune(steps, lhs, rhs, needed_, inLhs_);
  for (DerivationStep& step : steps) {
    toIndices(step.from);
    toIndices(step.gained);
  }
  assert(!out.steps.empty());
  return out;
}

IndexSet Explainer::unheld() const {
  std::vector<char> held(record_.names().size(), 0);
  for (std::size_t s = 0; s < record_.schemaCount(); ++s) {
    for (AttributeId a : record_.schemaIds(s)) held[a] = 1;
  }
  std::vector<AttributeId> out;
  for (std::size_t d = 0; d < record_.dependencyCount(); ++d) {
    for (auto side : {record_.lhsIds(d), record_.rhsIds(d)}) {
      for (AttributeId a : side) {
        if (held[a]) continue;
        held[a] = 1;  // listed once
        out.push_back(a);
      }
    }
  }
  return indices(out);
}

const JoinExplanation& Explainer::join() {
  if (lossless_) return join_;
  lossless_.emplace(record_, engine_, chaseMemory_);
  join_.test = lossless_->result();
  join_.steps = converted(std::move(join_.test.steps));
  join_.test.steps.clear();
  join_.unheld = join_.test.method == JoinMethod::kUnheld ? rank_[join_.test.attribute] : 0;
  return join_;
}

std::vector<std::uint32_t> Explainer::joinRow(std::size_t row) {
  join();
  const std::vector<std::uint32_t> byId = lossless_->certificateRow(row);
  if (byId.empty()) return {};
  std::vector<std::uint32_t> out(byId.size());
  for (std::size_t a = 0; a < byId.size(); ++a) out[rank_[a]] = byId[a];
  return out;
}

Explanation explain(const Decomposition& record, std::size_t chaseMemory) {
  Explainer explainer(record, chaseMemory);
  Explanation out;
  out.attributes = explainer.attributes();
  for (std::size_t s = 0; s < explainer.schemaCount(); ++s)
    out.schemas.push_back(explainer.schema(s));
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
