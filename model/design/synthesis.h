// Decompositions built from the dependencies: 3NF by synthesis from a minimal cover, BCNF by
// splitting only the schemas that violate it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/decomposition.h"

namespace fdp {

/// One split of a schema that is not in BCNF: inside it `lhs` -> `rhs` holds, `lhs` is no
/// superkey of it and `rhs` is every name of the schema outside `lhs` in its closure. The schema
/// gives way to its first part (lhs and rhs) and its rest (the schema less rhs): lossless, since
/// the two share lhs, which derives rhs. A split names the schema it splits by where it came from
/// (a part of an earlier split, or a schema of the start, held only then) and keeps no part: over
/// a split many levels deep each part is nearly its schema, and copies would grow with the square.
struct SchemaSplit {
  static constexpr std::size_t kStart = static_cast<std::size_t>(-1);
  std::size_t parent = kStart;  // the split whose part this one splits, or kStart
  bool ofRest = false;          // that part is the parent's rest (else its first part)
  std::size_t size = 0;         // names in the schema split
  RankSet start;                // the schema split, when it is one of the start
  RankSet lhs;
  RankSet rhs;
};

/// The first part of a split: its left and right sides.
RankSet firstPart(const SchemaSplit& split);

/// The splits made again in order, each schema and its rest made from the start's schemas as the
/// split made them: holding, as the split did, only the parts not yet split.
class SplitReplay {
 public:
  explicit SplitReplay(const std::vector<SchemaSplit>& splits) : splits_(splits) {}
  /// Moves to the next split (the first at the first call); false past the last.
  bool next();
  std::size_t index() const { return at_; }
  const RankSet& schema() const { return schema_; }
  /// Its rest, until the next call.
  const RankSet& rest() const { return pending_[pending_.size() - 2].names; }

 private:
  struct Pending {
    std::size_t split;
    bool rest;
    RankSet names;
  };
  const std::vector<SchemaSplit>& splits_;
  std::size_t at_ = static_cast<std::size_t>(-1);
  RankSet schema_;
  std::vector<Pending> pending_;  // parts not yet split, depth first as the split went
};

/// Left sides a name is on (B on every Ai,B->Ci) before the BCNF split's closures stop counting
/// the rules of each name they reach.
inline constexpr std::size_t kHubLeftSides = 64;

/// Why a BCNF synthesis was left open.
enum class SynthesisStop {
  kBudget,   // the work budget ran out testing `stoppedAt` for BCNF
  kTooWide,  // the pair test leaves `stoppedAt` open, and the exact test (by its keys and
             // maximal non-superkeys) covers schemas of up to kMaxKeyedNames names only
};

struct Synthesis {
  /// False when a schema's BCNF test was left open (BCNF only); then `schemas` is empty.
  bool decided = true;
  SynthesisStop stop = SynthesisStop::kBudget;
  RankSet stoppedAt;
  std::vector<RankSet> schemas;
  /// BCNF: every split made, in order, each schema's before the splits of its parts.
  std::vector<SchemaSplit> splits;
  /// BCNF: the indices of the dependencies the schemas do not preserve, ascending.
  std::vector<std::size_t> lost;
  /// BCNF: whether the splits started from the 3NF schemas (else from U).
  bool fromThirdNormalForm = true;
};

/// A schema dropped for lying inside another.
struct ContainedSchema {
  RankSet schema;
  RankSet container;
};

/// What synthesizeThirdNormalForm did, when asked to record it.
struct ThirdNormalFormSteps {
  DependencyList canonical;     // the canonical cover the schemas come from
  std::vector<RankSet> groups;  // per rule of it: its left and right sides
  std::vector<ContainedSchema> dropped;
  /// The first schema, after the drops, whose closure is U; unset when none is and `addedKey`
  /// was added last.
  std::optional<std::size_t> keyHolder;
  RankSet addedKey;
};

/// What synthesizeBoyceCodd did, when asked to record it; its splits are the Synthesis's.
struct BoyceCoddSteps {
  std::vector<RankSet> start;  // the schemas split, in order: the 3NF ones or U alone
  /// Whether U was split too (some 3NF schema is not in BCNF), and whether that finished within
  /// the budget; then what each start loses and how many schemas it gives.
  bool triedU = false;
  bool uDecided = false;
  std::size_t lostFromThird = 0, lostFromU = 0;
  std::size_t schemasFromThird = 0, schemasFromU = 0;
  std::vector<ContainedSchema> dropped;  // parts inside others, dropped last
};

/// One schema per left side of the canonical cover (its left and right sides), in the cover's
/// order; a schema inside another is dropped; when no schema holds a key of U, a key found by
/// shrinking U is added last. Lossless and dependency-preserving, every schema in 3NF;
/// polynomial, and the same for the dependencies in any order. With `steps`, records them there.
Synthesis synthesizeThirdNormalForm(const DependencyList& f, std::size_t attributeCount,
                                    ThirdNormalFormSteps* steps = nullptr);

/// Splits each of `start` (schemas of a lossless decomposition of U) that is not in BCNF, in
/// place, until every part is: a schema's first violation in name order gives its split (see
/// SchemaSplit), and a schema in BCNF stays whole; last, a schema inside another is dropped. A
/// schema is tested by the dependencies of f inside it (their left sides in name order), then
/// by its pairs of names, and, where the pairs leave it open, by its keys and maximal
/// non-superkeys. Every closure is charged to `budget`; once it runs out, or a schema's test is
/// left open, the answer is not decided and names that schema. `lost` is left empty. With
/// `dropped`, the schemas dropped last are recorded there.
/// Its closures count the rules each name is on, unless some name is on `hubLeftSides` left
/// sides: then each rule waits on its rarest name (lower, it lets tests run that on small inputs).
Synthesis splitToBoyceCodd(const DependencyList& f, std::size_t attributeCount,
                           const std::vector<RankSet>& start, std::uint64_t budget,
                           std::vector<ContainedSchema>* dropped = nullptr,
                           std::size_t hubLeftSides = kHubLeftSides);

/// Splits the 3NF schemas; when every one is in BCNF they are the answer (they lose nothing).
/// Otherwise splits U itself too, and keeps the result that loses fewer dependencies of f, then
/// the one with fewer schemas, then the 3NF one: splitting a 3NF schema keeps the dependencies
/// of the others, so that start loses least in most cases. Each start has `budget` to itself;
/// when U's runs out the 3NF one stands alone, and when the 3NF one's runs out the answer is not
/// decided. With `steps`, records the start kept and why there.
Synthesis synthesizeBoyceCodd(const DependencyList& f, std::size_t attributeCount,
                              std::uint64_t budget, BoyceCoddSteps* steps = nullptr);

/// The record a synthesis stands for: its schemas (by the ranks of `ranked`, made from `input`)
/// and the input's dependencies, in input order, over the input's names, which must outlive it.
Decomposition synthesizedRecord(const Decomposition& input, const RankedRecord& ranked,
                                const std::vector<RankSet>& schemas);

/// The indices of the record's dependencies that its schemas do not preserve, ascending.
std::vector<std::size_t> lostDependencies(const Decomposition& record);

/// The same for the dependencies `f` over `attributeCount` names and the schemas given.
std::vector<std::size_t> lostDependencies(const DependencyList& f, std::size_t attributeCount,
                                          const std::vector<RankSet>& schemas);

}  // namespace fdp
