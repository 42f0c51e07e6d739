// The derivable sets of fdexplain's lost dependencies, all grown in one pass that reuses them.
// model/explain: fdexplain's certificates, as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/closure/closure_engine.h"
#include "model/core/dependency_list.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"
#include "model/decomposition.h"
#include "model/preservation/step_memo.h"

namespace fdp {

/// Per name its strongly connected component of the graph in which each dependency leads from the
/// names of its left side to those of its right side, numbered downstream first: the closure of
/// a set holds only names with numbers at most the largest of the set's.
std::vector<std::uint32_t> dependencyComponents(const Decomposition& record);

/// Every asked dependency's derivable set: the least set above its left side that no schema step
/// changes. A set is grown on top of another one's when its growth reaches that one's left side
/// (the other set then lies inside it), so the growth only steps the schemas of the names the
/// other set lacks. Those are grown first: a growth that reaches the left side of one not yet
/// grown gives way to it and starts again on top of it. A chain of dependencies thus costs its
/// length once, not once per member. A set grown on top of another cites it, listing only what it
/// adds, when both are large enough to be worth it; the order of the growths rules out a circle
/// of citations. The record must outlive this and stay unchanged.
class DerivableSets {
 public:
  /// Grows the sets of the dependencies with `asked[d]` set; `rankOf` numbers names in name
  /// order (see dependency_list.h), as the sets come out; `components` is
  /// dependencyComponents(record). Both must outlive this.
  DerivableSets(const Decomposition& record, std::span<const char> asked,
                std::span<const Rank> rankOf, std::span<const std::uint32_t> components);

  struct Set {
    std::optional<std::size_t> of;      // the dependency whose set this one adds to
    std::span<const Rank> listed;       // ascending: what it adds to `of`'s, or the whole set
    std::span<const Rank> unreachable;  // the right-side names outside the set, ascending
    std::size_t size = 0;               // names in the whole set
  };
  /// Only for an asked dependency.
  Set operator[](std::size_t dependency) const;
  /// The whole set, ascending.
  RankSet whole(std::size_t dependency) const;

 private:
  enum class State : std::uint8_t { kNotAsked, kWaiting, kGrowing, kGrown };
  struct Outcome {
    enum class Kind : std::uint8_t { kGrown, kGiveWay, kOnTop } kind = Kind::kGrown;
    std::uint32_t which = 0;  // kGiveWay: the dependency to grow first; kOnTop: the one to top
  };
  // One layer per set on the stack: its names outside the layers below. The sets on the stack
  // nest, each holding those below it.
  struct Layer {
    std::uint32_t dependency;
    std::size_t begin;  // in layerNames_
    std::size_t size;   // names of the whole set
  };
  struct Stored {
    std::uint32_t of = kNone;
    std::uint32_t size = 0;
    std::size_t listed = 0, unreachable = 0, end = 0;  // in pool_
  };
  static constexpr std::uint32_t kNone = 0xffffffffu;

  Outcome grow(std::uint32_t dependency, bool onTop);
  bool inSet(AttributeId a, bool onTop) const {
    return grown_.contains(a) || (onTop && layerOf_[a] != 0);
  }
  void step(std::uint32_t schema, bool onTop);
  void store(std::uint32_t dependency, bool onTop);
  void truncate(std::size_t layers);
  // Puts the set of a grown dependency on top of the stack, layer by layer as it cites.
  void restore(std::uint32_t dependency);

  const Decomposition& record_;
  std::span<const Rank> rankOf_;
  CompressedIndex<std::uint32_t> schemasOf_;
  // dependencyComponents: rules out most names a step might gain at once.
  std::span<const std::uint32_t> component_;
  ClosureEngine closure_;
  StepClosures stepClosures_;  // the steps of small schemas, from the same start again
  // Which left sides a growth reached: its rules wait on the names of their left sides, and they
  // fire for those all reached.
  ClosureEngine reached_;
  std::vector<AttributeId> free_;  // in the closure of nothing and in some schema
  std::vector<State> state_;
  std::vector<Stored> stored_;
  std::vector<Rank> pool_;
  std::vector<AttributeId> idOf_;  // by rank

  std::vector<Layer> stack_;
  std::vector<AttributeId> layerNames_;
  std::vector<std::uint32_t> layerOf_;   // per name: 1 + its layer, 0 off the stack
  std::vector<std::uint32_t> layerFor_;  // per dependency: 1 + its layer, 0 off the stack

  // One growth: the names it added (outside the layers it grows on) and its queue of schemas.
  StampedSet grown_;
  std::vector<AttributeId> added_;
  StampedSet queued_;
  std::vector<std::uint32_t> queue_;
  StampedSet wanted_;
  std::vector<AttributeId> from_, gained_;
};

}  // namespace fdp
