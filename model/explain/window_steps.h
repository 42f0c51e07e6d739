// Chains of schema steps from several names, each step's start lying in the names the chain
// reached a few steps before, so that a long derivation along one cites lemmas that double in
// length instead of walking it.
// model/explain: fdexplain's certificates, as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/core/internal/stamped_set.h"
#include "model/decomposition.h"
#include "model/explain/explanation.h"

namespace fdp {

/// A step: inside a schema, the schema but one name derives that name.
/// A chain is a run of steps, each using the name the one before gained, its other names gained
/// by the chain at most a few steps before (or where it started). At position t the chain's
/// window W(t) is the set of names that steps from t on use and steps before t gained (or none
/// did): W(p) derives W(q) by the steps between them, so W(p)->W(q)-W(p) is a lemma. The lemma
/// of a block of 2^j positions, aligned on its chain, is made of the two halves' lemmas; a
/// derivation along a chain cites the few blocks that cover it.
class WindowSteps {
 public:
  WindowSteps(const Decomposition& record, std::span<const std::uint32_t> components);

  /// A way to `target` from `reached` (ids): a position whose window `reached` holds, the
  /// earliest, and the position gaining the target, at least `shortest` steps apart; none when
  /// no chain with a step from several names leads there.
  struct Way {
    std::size_t from, to;
  };
  std::optional<Way> find(std::span<const AttributeId> reached, AttributeId target,
                          std::size_t shortest);
  /// The names the chain holds at `position`, ascending by id.
  std::span<const AttributeId> window(std::size_t t) const {
    return {windows_.data() + windowBegin_[t], windowBegin_[t + 1] - windowBegin_[t]};
  }
  /// Appends to `steps` the derivation along `way`: the blocks that cover it, then the step
  /// gaining the target. Lemmas are stated by `state` (which numbers them) when first cited.
  void derive(Way way, std::span<const Rank> rankOf,
              const std::function<std::size_t(Lemma&&)>& state, std::vector<DerivationStep>& steps);

  std::size_t positions() const { return gained_.size(); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::span<const AttributeId> from(std::size_t t) const {
    return {froms_.data() + fromBegin_[t], fromBegin_[t + 1] - fromBegin_[t]};
  }
  RankSet ranked(std::span<const AttributeId> ids, std::span<const Rank> rankOf) const;
  DerivationStep piece(std::size_t p, int level, std::span<const Rank> rankOf,
                       const std::function<std::size_t(Lemma&&)>& state);

  // By position, chains back to back.
  std::vector<AttributeId> gained_;
  std::vector<std::uint32_t> schema_;
  std::vector<std::size_t> begin_;  // the first position of its chain
  std::vector<AttributeId> froms_;
  std::vector<std::size_t> fromBegin_;
  std::vector<AttributeId> windows_;  // each ascending by id
  std::vector<std::size_t> windowBegin_;
  std::vector<std::size_t> wide_;      // steps from two names or more before each position
  std::vector<std::size_t> gainedAt_;  // by name: the one position gaining it, else kNone
  StampedSet seen_;
  struct Stated {
    std::size_t number;
    RankSet lhs, rhs;
  };
  std::unordered_map<std::uint64_t, Stated> block_;  // by position and level: its lemma
};

}  // namespace fdp
