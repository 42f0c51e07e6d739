#include "model/design/synthesis.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string>
#include <string_view>

#include "model/closure/dependency_closure.h"
#include "model/closure/watched_closure.h"
#include "model/core/internal/compressed_index.h"
#include "model/design/cover.h"
#include "model/design/design_checks.h"
#include "model/design/keys.h"
#include "model/design/schema_keys.h"
#include "model/preservation/preservation_engine.h"

namespace fdp {
namespace {

// Drops every schema inside another (of two equal ones the first stays), keeping the order. Only
// the schemas holding a schema's rarest attribute can hold all of it.
std::vector<RankSet> withoutContained(const std::vector<RankSet>& schemas,
                                      std::size_t attributeCount,
                                      std::vector<ContainedSchema>* dropped) {
  const auto holding = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
    for (std::size_t s = 0; s < schemas.size(); ++s) {
      for (Rank a : schemas[s]) emit(a, static_cast<std::uint32_t>(s));
    }
  });
  const auto insideOf = [&schemas](std::size_t i, std::size_t j) {
    if (i == j || schemas[j].size() < schemas[i].size()) return false;
    if (schemas[j].size() == schemas[i].size()) return j < i && schemas[j] == schemas[i];
    // A few names looked up in a long schema (the parts of a deep split beside its last one).
    if (schemas[i].size() * 16 < schemas[j].size()) {
      return std::all_of(schemas[i].begin(), schemas[i].end(), [&](Rank a) {
        return std::binary_search(schemas[j].begin(), schemas[j].end(), a);
      });
    }
    return isSubset(schemas[i], schemas[j]);
  };
  std::vector<RankSet> kept;
  for (std::size_t i = 0; i < schemas.size(); ++i) {
    bool inside = false;
    std::size_t container = 0;
    if (schemas[i].empty()) {
      for (std::size_t j = 0; j < schemas.size() && !inside; ++j) {
        inside = insideOf(i, j);
        container = j;
      }
    } else {
      Rank rarest = schemas[i].front();
      for (Rank a : schemas[i]) {
        if (holding[a].size() < holding[rarest].size()) rarest = a;
      }
      for (std::uint32_t j : holding[rarest]) {
        if (insideOf(i, j)) {
          inside = true;
          container = j;
          break;
        }
      }
    }
    if (!inside) {
      kept.push_back(schemas[i]);
    } else if (dropped != nullptr) {
      dropped->push_back({schemas[i], schemas[container]});
    }
  }
  return kept;
}

}  // namespace

Synthesis synthesizeThirdNormalForm(const DependencyList& f, std::size_t attributeCount,
                                    ThirdNormalFormSteps* steps) {
  assert(f.namesBelow(attributeCount) && "F's names lie in U");
  const Cover cover = minimalCover(f, attributeCount);
  std::vector<RankSet> schemas;
  for (std::size_t d = 0; d < cover.canonical.size(); ++d) {
    RankSet schema;
    std::set_union(cover.canonical.lhs(d).begin(), cover.canonical.lhs(d).end(),
                   cover.canonical.rhs(d).begin(), cover.canonical.rhs(d).end(),
                   std::back_inserter(schema));
    schemas.push_back(std::move(schema));
  }
  if (steps != nullptr) {
    steps->canonical = cover.canonical;
    steps->groups = schemas;
  }
  schemas = withoutContained(schemas, attributeCount, steps ? &steps->dropped : nullptr);

  // A schema holds a key when its closure is U; it must hold every name on no right side first.
  const RankSet universe = everyRank(attributeCount);
  std::vector<char> derivable(attributeCount, 0);
  for (std::size_t d = 0; d < f.size(); ++d) {
    for (Rank a : f.rhs(d)) {
      if (!std::binary_search(f.lhs(d).begin(), f.lhs(d).end(), a)) derivable[a] = 1;
    }
  }
  RankSet core;
  for (Rank a : universe) {
    if (!derivable[a]) core.push_back(a);
  }
  // Superkeys hold the large closed set most closures end in: a landmark takes it whole.
  LandmarkClosure closure(f, attributeCount);
  setComponentLandmark(closure, f, attributeCount);
  bool hasKey = false;
  for (const RankSet& schema : schemas) {
    if (isSubset(core, schema) && isSuperkey(closure, schema, universe)) {
      hasKey = true;
      if (steps != nullptr) steps->keyHolder = static_cast<std::size_t>(&schema - schemas.data());
      break;
    }
  }
  if (!hasKey) {
    RankSet key = findOneKey(f, closure, universe);
    assert(isSuperkey(closure, key, universe) && "the key added holds U in its closure");
    if (steps != nullptr) steps->addedKey = key;
    if (!key.empty()) schemas.push_back(std::move(key));
  }
  assert((attributeCount == 0 || !schemas.empty()) && "some schema holds a key of U");
  Synthesis result;
  result.schemas = std::move(schemas);
  return result;
}

namespace {

// Tests schemas for BCNF under F, cheapest test first, and finds the split of one that fails.
class Splitter {
 public:
  enum class Verdict { kHolds, kSplit, kBudget, kTooWide };

  Splitter(const DependencyList& sorted, std::size_t attributeCount, std::size_t hubLeftSides)
      : f_(sorted),
        counted_(sorted, attributeCount),
        local_(attributeCount, -1),
        derivedByRule_(attributeCount, 0),
        firstAt_(attributeCount + 1, 0) {
    // The order the rules are tried in: empty left sides, then by the first name of the left
    // side; the rules of name a lie at [firstAt_[a], firstAt_[a + 1]).
    for (std::size_t d = 0; d < sorted.size(); ++d) {
      const auto lhs = sorted.lhs(d);
      if (lhs.empty()) order_.push_back(static_cast<std::uint32_t>(d));
      for (Rank a : sorted.rhs(d)) {
        if (!std::binary_search(lhs.begin(), lhs.end(), a)) derivedByRule_[a] = 1;
      }
    }
    emptyCount_ = order_.size();
    const auto byFirstLhs = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
      for (std::size_t d = 0; d < sorted.size(); ++d) {
        if (!sorted.lhs(d).empty()) emit(sorted.lhs(d).front(), static_cast<std::uint32_t>(d));
      }
    });
    for (std::size_t a = 0; a < attributeCount; ++a) {
      firstAt_[a] = order_.size();
      order_.insert(order_.end(), byFirstLhs[a].begin(), byFirstLhs[a].end());
    }
    firstAt_[attributeCount] = order_.size();
    std::vector<std::size_t> leftSides(attributeCount, 0);
    for (std::size_t d = 0; d < sorted.size(); ++d) {
      for (Rank a : sorted.lhs(d)) {
        if (++leftSides[a] >= hubLeftSides && !watched_) {
          watched_.emplace(
              sorted, attributeCount, [](std::size_t) { return true; },
              WatchedClosureBase::Options{.start = WatchedClosureBase::StartOrder::kRarestName});
        }
      }
    }
  }

  /// Past every rule: a part of a schema whose rules all passed starts there.
  std::size_t rulesEnd() const { return order_.size(); }

  /// On kSplit, `split` holds the schema's first violation in name order (all but the schema
  /// itself) and `resume` the place in the order of rules where both parts go on: every rule
  /// before it holds in both, as it did in the schema. `from` is the schema's own such place (0
  /// for a schema of the start).
  Verdict test(const RankSet& schema, std::size_t from, WorkBudget& budget, SchemaSplit& split,
               std::size_t& resume) {
    assert(std::is_sorted(schema.begin(), schema.end()) && "a schema is ascending");
    struct Places {
      std::vector<std::int32_t>& local;
      const RankSet& schema;
      ~Places() {
        for (Rank a : schema) local[a] = -1;
      }
    } places{local_, schema};
    for (std::size_t i = 0; i < schema.size(); ++i)
      local_[schema[i]] = static_cast<std::int32_t>(i);
    schema_ = &schema;
    if (!charge(budget, schema.size())) return Verdict::kBudget;
    // A schema none of whose names any dependency derives holds no dependency at all.
    if (std::none_of(schema.begin(), schema.end(), [this](Rank a) { return derivedByRule_[a]; })) {
      return Verdict::kHolds;
    }
    const Verdict byRules = testRules(from, budget, split, resume);
    if (byRules != Verdict::kHolds) return byRules;
    resume = rulesEnd();
    return testPairs(budget, split);
  }

 private:
  bool charge(WorkBudget& budget, std::uint64_t extra = 0) {
    budget.spend(work_ + extra);
    work_ = 0;
    return !budget.exhausted();
  }

  // The closure of x until every name of `wanted` (the schema, or a name or two) joined. Where
  // it waits, each rule looked at and each member is a step.
  void compute(std::span<const Rank> x, std::span<const Rank> wanted) {
    if (watched_) {
      watched_->compute(x, wanted, WatchedClosureBase::kNoBudget,
                        [](std::uint32_t) { return true; });
      work_ += WatchedClosureBase::kNoBudget - watched_->budgetLeft() + watched_->members().size();
      return;
    }
    const std::uint64_t before = counted_.work();
    const bool whole = wanted.data() == schema_->data();
    std::size_t joined = 0;
    counted_.compute(x, [&](Rank a) {
      const bool looked =
          whole ? local_[a] >= 0 : std::find(wanted.begin(), wanted.end(), a) != wanted.end();
      return looked && ++joined == wanted.size();
    });
    work_ += counted_.work() - before;
  }
  bool contains(Rank a) const { return watched_ ? watched_->contains(a) : counted_.contains(a); }
  std::span<const Rank> members() const {
    return watched_ ? watched_->members() : counted_.members();
  }

  // The closure of x, stopping once it holds the whole schema; the count of its names reached.
  std::size_t close(std::span<const Rank> x) {
    compute(x, *schema_);
    const std::span<const Rank> reached = members();
    return static_cast<std::size_t>(
        std::count_if(reached.begin(), reached.end(), [this](Rank a) { return local_[a] >= 0; }));
  }

  void makeSplit(RankSet lhs, SchemaSplit& split) {
    [[maybe_unused]] const RankSet& schema = *schema_;
    close(lhs);
    RankSet rhs;
    for (Rank a : members()) {
      if (local_[a] >= 0 && !std::binary_search(lhs.begin(), lhs.end(), a)) rhs.push_back(a);
    }
    std::sort(rhs.begin(), rhs.end());
    assert(!rhs.empty() && rhs.size() + lhs.size() < schema.size() && "a split violates BCNF");
    split.size = schema.size();
    split.lhs = std::move(lhs);
    split.rhs = std::move(rhs);
  }

  // The dependencies of F inside the schema, left sides in name order: one whose left side is
  // no superkey is the split a student finds first. Those before `from` are known to hold.
  Verdict testRules(std::size_t from, WorkBudget& budget, SchemaSplit& split, std::size_t& resume) {
    const RankSet& schema = *schema_;
    std::span<const Rank> tested;
    bool any = false;
    const auto consider = [&](std::uint32_t d) -> std::optional<Verdict> {
      const auto lhs = f_.lhs(d), rhs = f_.rhs(d);
      if (any && std::equal(lhs.begin(), lhs.end(), tested.begin(), tested.end())) return {};
      if (!std::all_of(lhs.begin(), lhs.end(), [this](Rank a) { return local_[a] >= 0; }))
        return {};
      const bool derives = std::any_of(rhs.begin(), rhs.end(), [&](Rank a) {
        return local_[a] >= 0 && !std::binary_search(lhs.begin(), lhs.end(), a);
      });
      if (!derives) return {};
      tested = lhs, any = true;
      const bool superkey = close(lhs) == schema.size();
      if (!charge(budget)) return Verdict::kBudget;
      if (superkey) return {};
      makeSplit(RankSet(lhs.begin(), lhs.end()), split);
      return Verdict::kSplit;
    };
    const auto tryAt = [&](std::size_t at) {
      resume = at + 1;
      return consider(order_[at]);
    };
    for (std::size_t at = from; at < emptyCount_; ++at) {
      if (const auto verdict = tryAt(at)) return *verdict;
    }
    if (from >= rulesEnd()) return Verdict::kHolds;
    // The first name whose rules are not all known to hold.
    const auto first = static_cast<Rank>(
        std::upper_bound(firstAt_.begin(), firstAt_.end(), std::max(from, emptyCount_)) -
        firstAt_.begin() - 1);
    for (auto name = std::lower_bound(schema.begin(), schema.end(), first); name != schema.end();
         ++name) {
      for (std::size_t at = std::max(from, firstAt_[*name]); at < firstAt_[*name + 1]; ++at) {
        if (const auto verdict = tryAt(at)) return *verdict;
      }
    }
    return Verdict::kHolds;
  }

  // A violation X -> A has no name in X that alone is a superkey, so A is none either and is
  // derived from the schema less A. Those names found, the pair test needs only pairs holding
  // one of them; where it is open, the keys and maximal non-superkeys decide.
  Verdict testPairs(WorkBudget& budget, SchemaSplit& split) {
    const RankSet& schema = *schema_;
    RankSet derivable, rest;
    for (Rank a : schema) {
      if (!derivedByRule_[a]) continue;
      const Rank alone[] = {a};
      const bool key = close(alone) == schema.size();
      if (!charge(budget)) return Verdict::kBudget;
      if (key) continue;
      rest.clear();
      for (Rank b : schema) {
        if (b != a) rest.push_back(b);
      }
      compute(rest, alone);
      if (contains(a)) derivable.push_back(a);
      if (!charge(budget)) return Verdict::kBudget;
    }
    if (derivable.empty()) return Verdict::kHolds;
    const auto reach = [this](std::span<const Rank> others, Rank y, Rank z) {
      const Rank pair[] = {y, z};
      compute(others, pair);
      return PairReach{contains(y), contains(z)};
    };
    const PairTest pairs =
        boyceCoddPairTest(schema, derivable, reach, [&] { return !charge(budget); });
    switch (pairs.verdict) {
      case PairVerdict::kNoPair:
        return Verdict::kHolds;
      case PairVerdict::kStopped:
        return Verdict::kBudget;
      case PairVerdict::kBroken:
        makeSplit(leftSideFor(pairs.rest, pairs.derived, budget), split);
        return Verdict::kSplit;
      case PairVerdict::kOpen:
        break;
    }
    if (schema.size() > kMaxKeyedNames) return Verdict::kTooWide;
    return schema.size() <= SchemaSet<kNarrowWords>::kCapacity
               ? testByKeys<kNarrowWords>(budget, split)
               : testByKeys<kWideWords>(budget, split);
  }

  // `x` (no superkey, deriving `target`) less every name the target does not need, in name
  // order; what is left derives it and is no superkey still.
  RankSet leftSideFor(RankSet x, Rank target, WorkBudget& budget) {
    const auto reaches = [&](const RankSet& without) {
      const Rank wanted[] = {target};
      compute(without, wanted);
      return contains(target);
    };
    return shrinkWhile(std::move(x), {}, reaches, [&] { return !charge(budget); });
  }

  // The schema's names in closures under F, for the key search.
  template <std::size_t Words>
  class Closer final : public SchemaClosure<Words> {
   public:
    using Set = SchemaSet<Words>;
    Closer(Splitter& splitter, WorkBudget& budget) : splitter_(splitter), budget_(budget) {}
    std::optional<Set> close(const Set& x) override {
      const RankSet& schema = *splitter_.schema_;
      ranks_.clear();
      x.forEach([&](std::size_t i) { ranks_.push_back(schema[i]); });
      splitter_.close(ranks_);
      if (!splitter_.charge(budget_, 1)) return std::nullopt;
      Set set;
      for (std::size_t i = 0; i < schema.size(); ++i) {
        if (splitter_.contains(schema[i])) set |= Set::single(i);
      }
      return set;
    }

   private:
    Splitter& splitter_;
    WorkBudget& budget_;
    RankSet ranks_;
  };

  // A violation X -> A has the closure of X inside some maximal non-superkey M, so M less A
  // derives A: only those are tried, in the search's order.
  template <std::size_t Words>
  Verdict testByKeys(WorkBudget& budget, SchemaSplit& split) {
    using Set = SchemaSet<Words>;
    const RankSet& schema = *schema_;
    Closer<Words> closer(*this, budget);
    const SchemaKeySearch<Words> search = findSchemaKeys(schema.size(), closer, budget);
    if (!search.complete) return Verdict::kBudget;
    for (const Set& m : search.maximalNonSuperkeys) {
      std::optional<std::size_t> found;
      bool stopped = false;
      m.forEach([&](std::size_t a) {
        if (found || stopped) return;
        const std::optional<Set> closed = closer.close(m - Set::single(a));
        if (!closed) {
          stopped = true;
        } else if (closed->contains(a)) {
          found = a;
        }
      });
      if (stopped) return Verdict::kBudget;
      if (found) {
        RankSet lhs;
        (m - Set::single(*found)).forEach([&](std::size_t i) { lhs.push_back(schema[i]); });
        makeSplit(leftSideFor(std::move(lhs), schema[*found], budget), split);
        return Verdict::kSplit;
      }
    }
    return Verdict::kHolds;
  }

  const DependencyList& f_;
  // Counting closures walk every rule a name is on; where a name is on hubLeftSides left sides
  // (B on every Ai,B->Ci) each rule waits on its rarest name instead, so that one wakes none.
  DependencyClosure counted_;
  std::optional<WatchedClosure<DependencyList>> watched_;
  std::uint64_t work_ = 0;            // steps not yet charged
  std::vector<std::int32_t> local_;   // per attribute: its place in the schema tested, or -1
  std::vector<char> derivedByRule_;   // on a right side, off that dependency's left side
  std::vector<std::uint32_t> order_;  // the rules in the order they are tried
  std::size_t emptyCount_ = 0;        // rules with an empty left side, first in order_
  std::vector<std::size_t> firstAt_;  // per name: where its rules start in order_
  const RankSet* schema_ = nullptr;
};

bool fewerLost(const Synthesis& a, const Synthesis& b) {
  if (a.lost.size() != b.lost.size()) return a.lost.size() < b.lost.size();
  return a.schemas.size() < b.schemas.size();
}

}  // namespace

Synthesis splitToBoyceCodd(const DependencyList& f, std::size_t attributeCount,
                           const std::vector<RankSet>& start, std::uint64_t budget,
                           std::vector<ContainedSchema>* dropped, std::size_t hubLeftSides) {
  assert(f.namesBelow(attributeCount) && "F's names lie in U");
  assert(std::all_of(start.begin(), start.end(),
                     [attributeCount](const RankSet& s) {
                       return std::is_sorted(s.begin(), s.end()) &&
                              (s.empty() || s.back() < attributeCount);
                     }) &&
         "each schema ascends inside U");
  // Sorted, the dependencies give the same violations for the lines in any order.
  DependencyList sorted = f;
  sortDependencies(sorted);
  Splitter splitter(sorted, attributeCount, hubLeftSides);
  WorkBudget work{budget, 0};
  Synthesis result;
  std::vector<RankSet> pieces;
  // Depth first, so that each schema's parts take its place in the order; each with the place in
  // the order of rules its test starts from, and the split it is a part of.
  struct Pending {
    RankSet schema;
    std::size_t from;
    std::size_t parent;
    bool ofRest;
  };
  std::vector<Pending> pending;
  for (auto schema = start.rbegin(); schema != start.rend(); ++schema)
    pending.push_back({*schema, 0, SchemaSplit::kStart, false});
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    RankSet& schema = next.schema;
    SchemaSplit split;
    std::size_t resume = 0;
    const Splitter::Verdict verdict = splitter.test(schema, next.from, work, split, resume);
    switch (verdict) {
      case Splitter::Verdict::kHolds:
        pieces.push_back(std::move(schema));
        break;
      case Splitter::Verdict::kSplit: {
        split.parent = next.parent;
        split.ofRest = next.ofRest;
        if (next.parent == SchemaSplit::kStart) split.start = schema;
        // The rest in the schema's own place: over a deep split, a copy per level would cost
        // most of the split.
        RankSet rest = std::move(schema);
        std::size_t kept = 0;
        auto removed = split.rhs.begin();
        for (const Rank a : rest) {
          while (removed != split.rhs.end() && *removed < a) ++removed;
          if (removed == split.rhs.end() || *removed != a) rest[kept++] = a;
        }
        rest.resize(kept);
        RankSet first = firstPart(split);
        assert(first.size() < split.size && rest.size() < split.size &&
               "each part of a split is smaller");
        pending.push_back({std::move(rest), resume, result.splits.size(), true});
        pending.push_back({std::move(first), resume, result.splits.size(), false});
        result.splits.push_back(std::move(split));
        break;
      }
      case Splitter::Verdict::kBudget:
      case Splitter::Verdict::kTooWide: {
        Synthesis open;
        open.decided = false;
        open.stop = verdict == Splitter::Verdict::kTooWide ? SynthesisStop::kTooWide
                                                           : SynthesisStop::kBudget;
        open.stoppedAt = std::move(schema);
        return open;
      }
    }
  }
  result.schemas = withoutContained(pieces, attributeCount, dropped);
  assert((start.empty() || !result.schemas.empty()) && "the splits keep every name");
  return result;
}

RankSet firstPart(const SchemaSplit& split) {
  RankSet part;
  std::set_union(split.lhs.begin(), split.lhs.end(), split.rhs.begin(), split.rhs.end(),
                 std::back_inserter(part));
  return part;
}

bool SplitReplay::next() {
  if (++at_ >= splits_.size()) return false;
  const SchemaSplit& split = splits_[at_];
  if (split.parent == SchemaSplit::kStart) {
    // A schema of the start: every part before it was split to the end.
    pending_.clear();
    schema_ = split.start;
  } else {
    // Depth first, the parts above this one are in BCNF: they stay whole.
    while (!pending_.empty() &&
           (pending_.back().split != split.parent || pending_.back().rest != split.ofRest)) {
      pending_.pop_back();
    }
    assert(!pending_.empty() && "a split's schema is a part not yet split");
    schema_ = std::move(pending_.back().names);
    pending_.pop_back();
  }
  assert(schema_.size() == split.size && "the replay makes the schema the split made");
  assert(split.rhs.size() < schema_.size() && "a split keeps a rest");
  RankSet rest(schema_.size() - split.rhs.size());
  std::set_difference(schema_.begin(), schema_.end(), split.rhs.begin(), split.rhs.end(),
                      rest.begin());
  pending_.push_back({at_, true, std::move(rest)});
  pending_.push_back({at_, false, firstPart(split)});
  return true;
}

Synthesis synthesizeBoyceCodd(const DependencyList& f, std::size_t attributeCount,
                              std::uint64_t budget, BoyceCoddSteps* steps) {
  const Synthesis third = synthesizeThirdNormalForm(f, attributeCount);
  std::vector<ContainedSchema> uDropped;
  if (steps != nullptr) steps->start = third.schemas;
  Synthesis fromThird =
      splitToBoyceCodd(f, attributeCount, third.schemas, budget, steps ? &steps->dropped : nullptr);
  if (!fromThird.decided) return fromThird;
  fromThird.lost = lostDependencies(f, attributeCount, fromThird.schemas);
  // Every 3NF schema in BCNF: the 3NF synthesis itself, which loses nothing, is the answer.
  if (fromThird.splits.empty()) return fromThird;
  const std::vector<RankSet> universe{everyRank(attributeCount)};
  Synthesis fromU =
      splitToBoyceCodd(f, attributeCount, universe, budget, steps ? &uDropped : nullptr);
  if (steps != nullptr) steps->triedU = true;
  if (!fromU.decided) return fromThird;
  fromU.lost = lostDependencies(f, attributeCount, fromU.schemas);
  fromU.fromThirdNormalForm = false;
  const bool uWins = fewerLost(fromU, fromThird);
  if (steps != nullptr) {
    steps->uDecided = true;
    steps->lostFromThird = fromThird.lost.size();
    steps->lostFromU = fromU.lost.size();
    steps->schemasFromThird = fromThird.schemas.size();
    steps->schemasFromU = fromU.schemas.size();
    if (uWins) {
      steps->start = universe;
      steps->dropped = std::move(uDropped);
    }
  }
  return uWins ? fromU : fromThird;
}

namespace {

// The one builder of a record from schemas: `schemas` by rank, `idOf` taking a rank to its
// number in `names`, and the dependencies of `rules` (a list or a record) in those numbers.
template <class Rules>
Decomposition recordOver(const NameTable& names, std::span<const AttributeId> idOf,
                         const std::vector<RankSet>& schemas, const Rules& rules) {
  assert(idOf.size() == names.size() && "every name has a rank");
  Decomposition record(names);
  std::vector<AttributeId> ids;
  for (const RankSet& schema : schemas) {
    ids.clear();
    for (Rank a : schema) ids.push_back(idOf[a]);
    record.addSchemaIds(ids);
  }
  for (std::size_t d = 0; d < dependencyCount(rules); ++d) {
    record.addDependencyIds(leftSide(rules, d), rightSide(rules, d));
  }
  return record;
}

}  // namespace

Decomposition synthesizedRecord(const Decomposition& input, const RankedRecord& ranked,
                                const std::vector<RankSet>& schemas) {
  return recordOver(input.names(), ranked.idOf, schemas, input);
}

std::vector<std::size_t> lostDependencies(const Decomposition& record) {
  PreservationEngine engine(record);
  std::vector<std::size_t> lost;
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    if (!engine.preserves(d)) lost.push_back(d);
  }
  return lost;
}

std::vector<std::size_t> lostDependencies(const DependencyList& f, std::size_t attributeCount,
                                          const std::vector<RankSet>& schemas) {
  // The preservation test works on a record: each rank is named by itself, padded so that the
  // names sort as the ranks do and are numbered by them.
  const std::size_t width = std::to_string(attributeCount == 0 ? 0 : attributeCount - 1).size();
  NameTable names;
  std::vector<AttributeId> idOf(attributeCount);
  std::string text;
  for (std::size_t r = 0; r < attributeCount; ++r) {
    text = std::to_string(r);
    text.insert(0, width - text.size(), '0');
    idOf[r] = names.intern(text);
    assert(idOf[r] == r && "ranks are interned in order");
  }
  return lostDependencies(recordOver(names, idOf, schemas, f));
}

}  // namespace fdp
