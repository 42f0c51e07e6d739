// Certificates for fdexplain: derivations that cite proven dependencies, counterexamples for lost
// ones, and the lossless-join test, produced one dependency at a time.
#include "model/explain/explanation.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>
#include <type_traits>
#include <variant>

#include "model/core/internal/split_mix64.h"
#include "model/explain/derivable_sets.h"
#include "model/explain/step_paths.h"
#include "model/explain/window_steps.h"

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

// Shorter stretches are written out: a lemma's statement would cost more than it saves, and
// small certificates stay as they always were.
constexpr std::size_t kShortestShared = 8;
// Lemmas one derivation follows before its growth.
constexpr int kMostHops = 64;
// A name on this many left sides is a hub: chains of steps from it and one more name are sought
// too, for at most a few hubs.
constexpr std::uint32_t kHubLeftSides = 32;
constexpr std::size_t kMostHubs = 4;
// Along a chain this many steps long the rules get only a short look.
constexpr std::size_t kLongChain = 64;
constexpr std::uint64_t kShortLook = 32;
// Names a search through the steps of two-name schemas meets before it gives way to the growth.
constexpr std::size_t kMostSearched = 4096;

// A name's level, the same for every stretch through it: 0 for half the names, 1 for a quarter,
// and so on. Stretches cut at the names of each level, so two stretches through the same names
// cut them alike.
// The side with one more name, in one allocation: a copy and an insert would take two.
RankSet withName(std::span<const Rank> side, Rank name) {
  RankSet out;
  out.reserve(side.size() + 1);
  const auto at = std::upper_bound(side.begin(), side.end(), name);
  out.insert(out.end(), side.begin(), at);
  out.push_back(name);
  out.insert(out.end(), at, side.end());
  return out;
}

// A side's names as the bytes of a lemma's key.
std::string_view bytesOf(std::span<const Rank> side) {
  return {reinterpret_cast<const char*>(side.data()), side.size() * sizeof(Rank)};
}

int levelOf(Rank name) {
  const std::uint64_t hash = SplitMix64(name).next();
  return std::countr_zero(hash | (std::uint64_t{1} << 40));
}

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
    out.push_back(
        {step.schema, std::nullopt, std::move(step.from), std::move(step.gained), std::nullopt});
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

// Inline: asked for every rule the closure looks at, most of them settled before and inside a
// schema.
inline bool Explainer::citable(std::size_t cited, std::size_t by, std::size_t mine) {
  Kind kind = kind_[cited];
  if (kind == Kind::kPreserved) kind = kindOf(cited);
  if (kind == Kind::kInside) return true;
  if (kind != Kind::kDerived || cited == by) return false;
  const std::size_t theirs = record_.lhsIds(cited).size();
  return theirs < mine || (theirs == mine && cited > by);
}

auto Explainer::citableBy(std::size_t by) {
  return [this, by, mine = record_.lhsIds(by).size()](std::uint32_t rule) {
    return citable(rule, by, mine);
  };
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
  out.derivableSize = 0;
  out.unreachable.clear();
  out.derivableOf.reset();
  out.derivableMore.clear();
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
  std::uint64_t budget = kFixedLooks + kLooksPerName * (lhs.size() + rhs.size());
  // Once the chains are known, one that leads a long way there leaves the rules a short look
  // only, for a citation close by.
  std::vector<StepPaths::Stretch> stretches;
  const Chains* chains = chainsBuilt_ ? chainsTo(index, stretches) : nullptr;
  if (chains != nullptr && stretchLength(stretches) >= kLongChain) budget = kShortLook;
  const auto end = rules_.compute(lhs, rhs, budget, citableBy(index));
  if (end == WatchedClosureBase::End::kOutOfBudget) {
    // A chain leads there, its stretches shared: no walk of it again.
    if (!chainsBuilt_) {
      buildChains();
      chains = chainsTo(index, stretches);
    }
    if (chains != nullptr) {
      stepsAlong(*chains, stretches, out.steps);
      return out;
    }
    if (stepsThroughWindows(index, out.steps)) return out;
    // A short way through the steps of two-name schemas, else the growth.
    if (!searchSteps(index, out.steps)) hopThenGrow(index, out);
  } else {
    // Many firings along a chain of steps from several names: its lemmas instead.
    if (end == WatchedClosureBase::End::kWantedReached && rules_.firings().size() >= kLongChain &&
        stepsThroughWindows(index, out.steps)) {
      return out;
    }
    stepsOfFiredRules(out.steps);
    if (end == WatchedClosureBase::End::kClosed) growRest(index, rules_.members(), out.steps);
  }
  prune(out.steps, out.lhs, out.rhs);
  assert(!out.steps.empty() && "a derived dependency takes at least one step");
  share(out.steps, out.rhs);
  return out;
}

// A stretch is a run of schema steps, each gaining one name that only the next step uses, each
// starting from the name gained before and the same other names `side` (names reached before the
// stretch). Its names v0..vk form a path, and a piece of the path from vp to vq is the
// dependency side,vp->vq. The piece between two names of level j or more with only lower levels
// between them is canonical: a lemma made of the canonical pieces of the highest level between
// them. A stretch is cut at its first name M of the highest level: the climb from v0 to M jumps
// each time to the next name of at least the same level, and the descent from M to vk reaches
// each name from the last one before it of at least its level. Both are lemmas of two steps
// (the first jump or the last, and the rest as a lemma), so stretches that share their names,
// their climbs or their descents share their lemmas, and a long path costs each certificate
// three steps.
class Explainer::Sharing {
 public:
  Sharing(Explainer& e, std::span<const DerivationStep> run, RankSet side)
      : e_(e), run_(run), side_(std::move(side)), n_(run.size()) {
    const std::size_t n = n_;
    ownLevel_.resize(n);
    for (std::size_t t = 0; t < n; ++t) ownLevel_[t] = levelOf(node(t));
    // Next of at least the same level for the climb, last before for the descent.
    ownNext_.assign(n, n);
    ownPrev_.assign(n, n);
    std::vector<std::size_t> stack;
    for (std::size_t t = n; t-- > 0;) {
      while (!stack.empty() && ownLevel_[stack.back()] < ownLevel_[t]) stack.pop_back();
      if (!stack.empty()) ownNext_[t] = stack.back();
      stack.push_back(t);
    }
    stack.clear();
    for (std::size_t t = 0; t < n; ++t) {
      while (!stack.empty() && ownLevel_[stack.back()] < ownLevel_[t]) stack.pop_back();
      if (!stack.empty()) ownPrev_[t] = stack.back();
      stack.push_back(t);
    }
    level_ = ownLevel_.data();
    next_ = ownNext_.data();
    prev_ = ownPrev_.data();
    top_ = static_cast<std::size_t>(std::max_element(level_, level_ + n) - level_);
  }

  // The stretch of a chain from position `from` to `to` (see StepPaths), its levels and jumps
  // found once for the whole chain: a long stretch costs only the jumps it takes.
  Sharing(Explainer& e, const Chains& chains, RankSet side, std::size_t from, std::size_t to)
      : e_(e), paths_(&chains.paths), side_(std::move(side)), n_(to - from), offset_(from + 1) {
    level_ = chains.level.data() + offset_;
    next_ = chains.next.data() + offset_;
    prev_ = chains.prev.data() + offset_;
    // The first name of the highest level: the last jump from the start that stays inside the
    // stretch has that level, and the climb meets its first name before any other.
    std::size_t t = 0;
    while (jump(t, true) < n_) t = jump(t, true);
    const int highest = level_[t];
    for (t = 0; level_[t] != highest;) t = jump(t, true);
    top_ = t;
  }

  // The stretch's steps: its first step, then the climb and the descent.
  void append(std::vector<DerivationStep>& out) {
    out.push_back(step(0));
    if (top_ != 0) out.push_back(climb(0));
    if (top_ + 1 != n_) out.push_back(descent(n_ - 1));
  }

 private:
  Rank node(std::size_t t) const {
    if (paths_ == nullptr) return run_[t].gained.front();
    return e_.order_.rankOf[paths_->name(offset_ + t)];
  }
  // The step that gains node(t).
  DerivationStep step(std::size_t t) const {
    if (paths_ == nullptr) return run_[t];
    const std::size_t at = offset_ + t;
    return {paths_->schemaInto(at),
            std::nullopt,
            withName(side_, e_.order_.rankOf[paths_->name(at - 1)]),
            {node(t)},
            std::nullopt};
  }
  // The next position of at least t's level (up), or the last one before (down); n_ if none.
  std::size_t jump(std::size_t t, bool up) const {
    const std::size_t to = up ? next_[t] : prev_[t];
    return to < offset_ || to - offset_ >= n_ ? n_ : to - offset_;
  }

  DerivationStep cite(std::size_t lemma) const {
    const Lemma& l = e_.lemmas_[lemma];
    return {0, std::nullopt, l.lhs, l.rhs, lemma};
  }

  // The lemma side,vp->vq when stated, else its key's room for stating it.
  std::optional<std::size_t> find(std::size_t p, std::size_t q) {
    key_.clear();
    for (Rank a : {node(q), node(p)}) key_.append(reinterpret_cast<const char*>(&a), sizeof a);
    for (Rank a : side_) key_.append(reinterpret_cast<const char*>(&a), sizeof a);
    return e_.lemmaOf_.find(key_);
  }

  // States side,vp->vq with these steps, its lemmas numbered before it.
  DerivationStep state(std::size_t p, std::size_t q, std::vector<DerivationStep>&& steps) {
    Lemma lemma;
    lemma.lhs = withName(side_, node(p));
    lemma.rhs = {node(q)};
    lemma.steps = std::move(steps);
    const std::size_t number = e_.lemmas_.size();
    e_.lemmaFrom_.set(bytesOf(lemma.lhs), number, true);
    e_.lemmaStart_.push_back(node(p));
    e_.lemmas_.push_back(std::move(lemma));
    find(p, q);  // the key again: the pieces' lookups reused its room
    e_.lemmaOf_.set(key_, number, false);
    return cite(number);
  }

  DerivationStep piece(std::size_t p, std::size_t q) {
    if (q == p + 1) return step(q);
    if (const auto known = find(p, q)) return cite(*known);
    const int highest = *std::max_element(level_ + p + 1, level_ + q);
    std::vector<DerivationStep> steps;
    std::size_t from = p;
    for (std::size_t t = p + 1; t <= q; ++t) {
      if (t != q && level_[t] != highest) continue;
      steps.push_back(piece(from, t));
      from = t;
    }
    return state(p, q, std::move(steps));
  }

  // The climb from x to the top and the descent from the top to y, as lemmas of two steps. Both
  // walk their jumps in a loop: the names' order is the input's, and a long run of one level
  // would be as deep a recursion.
  DerivationStep climb(std::size_t x) { return toTop(x, true); }
  DerivationStep descent(std::size_t y) { return toTop(y, false); }

  // The climb from `end` (up), or the descent to `end`.
  DerivationStep toTop(std::size_t end, bool up) {
    // The piece between a name and the next one towards the top, in the path's order.
    const auto between = [&](std::size_t a, std::size_t b) {
      return up ? piece(a, b) : piece(b, a);
    };
    const auto stated = [&](std::size_t a) { return up ? find(a, top_) : find(top_, a); };
    std::vector<std::size_t> open;  // ends whose lemma is yet to state, nearest the top last
    std::optional<DerivationStep> rest;
    for (; !rest; end = jump(end, up)) {
      if (jump(end, up) == top_) {
        rest = between(end, top_);
      } else if (const auto known = stated(end)) {
        rest = cite(*known);
      } else {
        open.push_back(end);
      }
    }
    for (std::size_t i = open.size(); i-- > 0;) {
      const std::size_t e = open[i];
      DerivationStep first = between(e, jump(e, up));
      std::vector<DerivationStep> steps;
      if (!up) steps.push_back(std::move(*rest));
      steps.push_back(std::move(first));
      if (up) steps.push_back(std::move(*rest));
      rest = up ? state(e, top_, std::move(steps)) : state(top_, e, std::move(steps));
    }
    return std::move(*rest);
  }

  Explainer& e_;
  std::span<const DerivationStep> run_;  // or, along a chain, paths_
  const StepPaths* paths_ = nullptr;
  RankSet side_;
  std::size_t n_ = 0;       // names of the stretch
  std::size_t offset_ = 0;  // the chain's position of the first
  // Per name of the stretch: its level, and the positions it jumps to (offset_ added).
  const int* level_ = nullptr;
  const std::size_t* next_ = nullptr;
  const std::size_t* prev_ = nullptr;
  std::vector<int> ownLevel_;
  std::vector<std::size_t> ownNext_, ownPrev_;
  std::size_t top_ = 0;
  std::string key_;
};

// From `from` (reached), lemmas stated before, each from the names of `from` but one and the
// name the last one reached (the one stated last from there): a path walked before is not walked
// again. `reached` holds what is reached so far, ascending; what the lemmas reach joins it and
// `start`, their citations `steps`. A lemma may jump past the right side; the growth from the
// left side then still reaches it. Whether any lemma was followed.
bool Explainer::hop(RankSet from, RankSet reached, Rank target, std::vector<AttributeId>& start,
                    std::vector<DerivationStep>& steps) {
  if (idOf_.empty()) {
    idOf_.resize(order_.rankOf.size());
    for (AttributeId a = 0; a < order_.rankOf.size(); ++a) idOf_[order_.rankOf[a]] = a;
  }
  int hops = 0;
  for (; hops < kMostHops; ++hops) {
    const auto found = lemmaFrom_.find(bytesOf(from));
    if (!found) break;
    const Lemma& lemma = lemmas_[*found];
    const Rank next = lemma.rhs.front();
    const auto at = std::lower_bound(reached.begin(), reached.end(), next);
    if (at != reached.end() && *at == next) break;  // round a cycle
    reached.insert(at, next);
    steps.push_back({0, std::nullopt, lemma.lhs, lemma.rhs, *found});
    start.push_back(idOf_[next]);
    if (next == target) break;
    // The lemma's start gives way to what it reached.
    from.erase(std::lower_bound(from.begin(), from.end(), lemmaStart_[*found]));
    from.insert(std::upper_bound(from.begin(), from.end(), next), next);
  }
  return hops > 0 || (!steps.empty() && steps.back().lemma);
}

std::span<const std::uint32_t> Explainer::components() {
  if (components_.empty()) components_ = dependencyComponents(record_);
  return components_;
}

void Explainer::buildChains() {
  chainsBuilt_ = true;
  // Hubs: the names on the most left sides, if on many.
  std::vector<std::uint32_t> onLeft(order_.names.size(), 0);
  for (std::size_t d = 0; d < record_.dependencyCount(); ++d) {
    for (AttributeId a : record_.lhsIds(d)) ++onLeft[a];
  }
  std::vector<AttributeId> hubs;
  for (AttributeId a = 0; a < onLeft.size(); ++a) {
    if (onLeft[a] >= kHubLeftSides) hubs.push_back(a);
  }
  std::sort(hubs.begin(), hubs.end(), [&onLeft](AttributeId a, AttributeId b) {
    return onLeft[a] != onLeft[b] ? onLeft[a] > onLeft[b] : a < b;
  });
  if (hubs.size() > kMostHubs) hubs.resize(kMostHubs);
  std::vector<std::optional<AttributeId>> sides{std::nullopt};
  sides.insert(sides.end(), hubs.begin(), hubs.end());
  std::vector<std::size_t> stack;
  for (const std::optional<AttributeId>& side : sides) {
    Chains& c = chains_.emplace_back(Chains{StepPaths(record_, components(), side), {}, {}, {}});
    const StepPaths& paths = c.paths;
    const std::size_t positions = paths.positions();
    c.level.resize(positions);
    c.next.assign(positions, StepPaths::kNone);
    c.prev.assign(positions, StepPaths::kNone);
    for (std::size_t begin = 0; begin < positions;) {
      const std::size_t end = paths.chainEnd(begin);
      for (std::size_t t = begin; t < end; ++t) {
        c.level[t] = levelOf(order_.rankOf[paths.name(t)]);
      }
      stack.clear();
      for (std::size_t t = end; t-- > begin;) {
        while (!stack.empty() && c.level[stack.back()] < c.level[t]) stack.pop_back();
        if (!stack.empty()) c.next[t] = stack.back();
        stack.push_back(t);
      }
      stack.clear();
      for (std::size_t t = begin; t < end; ++t) {
        while (!stack.empty() && c.level[stack.back()] < c.level[t]) stack.pop_back();
        if (!stack.empty()) c.prev[t] = stack.back();
        stack.push_back(t);
      }
      begin = end;
    }
  }
}

const Explainer::Chains* Explainer::chainsTo(std::size_t index,
                                             std::vector<StepPaths::Stretch>& stretches) const {
  const auto rhs = record_.rhsIds(index);
  if (rhs.size() != 1) return nullptr;
  for (const Chains& chains : chains_) {
    stretches = chains.paths.find(record_.lhsIds(index), rhs[0]);
    if (!stretches.empty()) return &chains;
  }
  return nullptr;
}

std::size_t Explainer::stretchLength(std::span<const StepPaths::Stretch> stretches) {
  std::size_t steps = stretches.size() - 1;  // those between stretches
  for (const StepPaths::Stretch& s : stretches) steps += s.to - s.from;
  return steps;
}

void Explainer::stepsAlong(const Chains& chains, std::span<const StepPaths::Stretch> stretches,
                           std::vector<DerivationStep>& steps) {
  const StepPaths& paths = chains.paths;
  RankSet side;
  if (paths.side()) side.push_back(order_.rankOf[*paths.side()]);
  // A step from the side and the name at one position to the name at another.
  const auto step = [&](std::uint32_t schema, std::size_t from, std::size_t to) {
    steps.push_back({schema,
                     std::nullopt,
                     withName(side, order_.rankOf[paths.name(from)]),
                     {order_.rankOf[paths.name(to)]},
                     std::nullopt});
  };
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const auto [from, to] = stretches[i];
    if (i > 0) step(paths.schemaOut(stretches[i - 1].to), stretches[i - 1].to, from);
    if (to - from >= kShortestShared) {
      Sharing(*this, chains, side, from, to).append(steps);
      continue;
    }
    for (std::size_t at = from + 1; at <= to; ++at) step(paths.schemaInto(at), at - 1, at);
  }
}

// The rules' steps, to a window of a chain of steps from several names, then along it; `steps`
// is left as it was when no chain leads there a long way.
bool Explainer::stepsThroughWindows(std::size_t index, std::vector<DerivationStep>& steps) {
  const auto rhs = record_.rhsIds(index);
  if (rhs.size() != 1) return false;
  if (!windows_) windows_ = std::make_shared<WindowSteps>(record_, components());
  const auto state = [this](Lemma&& lemma) {
    lemmaStart_.push_back(lemma.lhs.front());  // never hopped from: not in lemmaFrom_
    lemmas_.push_back(std::move(lemma));
    return lemmas_.size() - 1;
  };
  const auto members = rules_.members();
  const auto way = windows_->find(members, rhs[0], kLongChain);
  if (!way) return false;
  // Only the firings up to the last that gained a name of the window.
  const auto window = windows_->window(way->from);
  const auto firings = rules_.firings();
  std::size_t needed = 0;
  for (std::size_t f = 0; f < firings.size(); ++f) {
    for (std::size_t i = firings[f].begin; i < firings[f].end; ++i) {
      if (std::binary_search(window.begin(), window.end(), members[i])) needed = f + 1;
    }
  }
  std::vector<DerivationStep> along;
  stepsOfFiredRules(along, needed);
  windows_->derive(*way, order_.rankOf, state, along);
  prune(along, current_.lhs, current_.rhs);
  steps = std::move(along);
  return true;
}

bool Explainer::searchSteps(std::size_t index, std::vector<DerivationStep>& steps) {
  const auto rhs = record_.rhsIds(index);
  if (rhs.size() != 1 || chains_.empty()) return false;
  const auto path =
      chains_.front().paths.search(record_.lhsIds(index), rhs[0], components(), kMostSearched);
  for (const StepPaths::Taken& step : path) {
    steps.push_back({step.schema,
                     std::nullopt,
                     {order_.rankOf[step.from]},
                     {order_.rankOf[step.to]},
                     std::nullopt});
  }
  return !path.empty();
}

// Out of budget: lemmas from the left side, else from the first name the rules reached that has
// one, then the growth.
void Explainer::hopThenGrow(std::size_t index, DependencyExplanation& out) {
  const auto lhs = record_.lhsIds(index);
  std::vector<AttributeId> start(lhs.begin(), lhs.end());
  if (!lemmas_.empty() && out.rhs.size() == 1) {
    const Rank target = out.rhs.front();
    if (!hop(out.lhs, out.lhs, target, start, out.steps)) {
      // The rules' firings lead there; each is a step already taken.
      const auto members = rules_.members();
      RankSet reached;
      ranksInto(members, reached);
      // The first that has one: the shortest way there.
      for (std::size_t m = 0; m < members.size(); ++m) {
        const RankSet from{order_.rankOf[members[m]]};
        std::vector<AttributeId> more;
        std::vector<DerivationStep> hops;
        if (!hop(from, reached, target, more, hops)) continue;
        stepsOfFiredRules(out.steps);
        out.steps.insert(out.steps.end(), std::make_move_iterator(hops.begin()),
                         std::make_move_iterator(hops.end()));
        start.assign(members.begin(), members.end());
        start.insert(start.end(), more.begin(), more.end());
        break;
      }
    }
    if (!out.steps.empty() && out.steps.back().gained == out.rhs) return;
    // What is left after the lemmas is often a rule or two away: the rules again, from there,
    // before a growth that would look at every schema of a name the lemmas kept (a hub).
    if (start.size() > lhs.size()) {
      const auto rhs = record_.rhsIds(index);
      const std::uint64_t budget = kFixedLooks + kLooksPerName * (start.size() + rhs.size());
      std::sort(start.begin(), start.end());
      const auto end = rules_.compute(start, rhs, budget, citableBy(index));
      if (end == WatchedClosureBase::End::kWantedReached) {
        stepsOfFiredRules(out.steps);
        return;
      }
    }
  }
  growRest(index, start, out.steps);
}

// Lemmas pay only where stretches meet again: a stretch walked once is cheaper written out. So a
// stretch is shared when at least half of its names were on an earlier stretch with the same
// other names (told apart by a hash); the first walk only marks them.
bool Explainer::walkedBefore(std::span<const DerivationStep> run, std::span<const Rank> side) {
  if (walked_.empty()) walked_.assign(order_.names.size(), 0);
  SplitMix64 hash(side.size());
  std::uint64_t tag = hash.next();
  for (Rank a : side) tag = SplitMix64(tag ^ a).next();
  const auto mark = static_cast<std::uint32_t>(tag | 1);
  std::size_t seen = 0;
  for (const DerivationStep& step : run) {
    std::uint32_t& walked = walked_[step.gained.front()];
    seen += walked == mark ? 1 : 0;
    walked = mark;
  }
  return 2 * seen >= run.size();
}

void Explainer::share(std::vector<DerivationStep>& steps, std::span<const Rank> rhs) {
  if (steps.size() < kShortestShared) return;
  std::vector<std::uint32_t>& uses = uses_;
  if (uses.empty()) uses.assign(order_.names.size(), 0);
  for (const DerivationStep& step : steps) {
    for (Rank a : step.from) ++uses[a];
  }
  for (Rank a : rhs) ++uses[a];
  const auto oneName = [](const DerivationStep& step) {
    return !step.cited && !step.lemma && step.gained.size() == 1;
  };
  // Whether `step` goes on from `before` with the other names `side`.
  const auto continues = [&uses](const DerivationStep& before, const DerivationStep& step,
                                 const RankSet& side) {
    const Rank g = before.gained.front();
    if (uses[g] != 1 || step.from.size() != side.size() + 1) return false;
    if (!std::binary_search(step.from.begin(), step.from.end(), g)) return false;
    std::size_t s = 0;
    for (Rank a : step.from) {
      if (a == g) continue;
      if (side[s++] != a) return false;
    }
    return true;
  };
  std::vector<DerivationStep> out;
  bool changed = false;
  for (std::size_t i = 0; i < steps.size();) {
    std::size_t end = i + 1;
    RankSet side;
    if (oneName(steps[i]) && end < steps.size() && oneName(steps[end])) {
      const Rank g = steps[i].gained.front();
      std::copy_if(steps[end].from.begin(), steps[end].from.end(), std::back_inserter(side),
                   [g](Rank a) { return a != g; });
      while (end < steps.size() && oneName(steps[end]) &&
             continues(steps[end - 1], steps[end], side)) {
        ++end;
      }
    }
    const std::span<const DerivationStep> run(steps.data() + i, end - i);
    if (run.size() >= kShortestShared && walkedBefore(run, side)) {
      Sharing(*this, run, std::move(side)).append(out);
      changed = true;
    } else {
      out.insert(out.end(), run.begin(), run.end());
    }
    i = end;
  }
  for (const DerivationStep& step : steps) {
    for (Rank a : step.from) uses[a] = 0;
  }
  for (Rank a : rhs) uses[a] = 0;
  if (changed) steps = std::move(out);
}

const DerivableSets& Explainer::derivableSets() {
  if (!derivable_) {
    std::vector<char> lost(kind_.size(), 0);
    for (std::size_t d = 0; d < kind_.size(); ++d) lost[d] = kind_[d] == Kind::kLost ? 1 : 0;
    derivable_.emplace(record_, lost, order_.rankOf, components());
  }
  return *derivable_;
}

void Explainer::explainLost(std::size_t index, DependencyExplanation& out) {
  out.certificate = Certificate::kLost;
  const DerivableSets::Set set = derivableSets()[index];
  out.derivableOf = set.of;
  out.derivableSize = set.size;
  out.derivableMore.clear();
  RankSet& listed = set.of ? out.derivableMore : out.derivable;
  listed.assign(set.listed.begin(), set.listed.end());
  out.unreachable.assign(set.unreachable.begin(), set.unreachable.end());
}

RankSet Explainer::derivable(std::size_t index) {
  assert(kind_[index] == Kind::kLost && "only a lost dependency has a derivable set");
  return derivableSets().whole(index);
}

// One step per fired rule: a schema step for a rule inside a schema, a citation otherwise. Both
// sides ascend in rank: the record keeps a left side in name order, and what a rule gained
// follows its right side.
void Explainer::stepsOfFiredRules(std::vector<DerivationStep>& steps, std::size_t most) const {
  const auto firings = rules_.firings().first(std::min(most, rules_.firings().size()));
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
  const JoinTest& result = lossless_->result();
  if (const auto* growth = std::get_if<JoinTest::Growth>(&result.certificate)) {
    // Its steps are ranked straight from the test's: a copy of them would be thrown away.
    join_.test.rows = result.rows;
    join_.test.columns = result.columns;
    join_.test.memoryBound = result.memoryBound;
    join_.test.certificate = JoinTest::Growth{growth->from, {}};
    join_.steps.reserve(growth->steps.size());
    for (const SchemaStep& step : growth->steps) {
      DerivationStep& out = join_.steps.emplace_back();
      out.schema = step.schema;
      out.from.assign(step.from.begin(), step.from.end());
      toRanks(out.from);
      out.gained.assign(step.gained.begin(), step.gained.end());
      toRanks(out.gained);
    }
  } else {
    join_.test = result;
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
    DependencyExplanation& last = out.dependencies.back();
    if (last.derivableOf) last.derivable = explainer.derivable(d);
  }
  out.lemmas = explainer.lemmas();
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
