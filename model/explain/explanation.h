// What fdexplain says about one input: a certificate for every dependency's verdict, the
// attributes no schema holds, and the lossless-join test. Pure analysis, no text and no I/O.
// model/explain: fdexplain's certificates, as data; app/fdexplain words them.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/closure/watched_closure.h"
#include "model/core/dependency_list.h"
#include "model/core/name_table.h"
#include "model/decomposition.h"
#include "model/explain/derivable_sets.h"
#include "model/explain/step_paths.h"
#include "model/join/lossless_join.h"
#include "model/preservation/preservation_engine.h"

namespace fdp {

class WindowSteps;

/// Every set below is in name order numbering (Rank, see dependency_list.h).
///
/// One step of a derivation, from attributes `from`, all reached before, to `gained`. A schema
/// step stays inside `schema`: `gained` lies in the schema and in the closure of `from` under all
/// dependencies. A cited step (`cited` set) uses another preserved dependency, a step with
/// `lemma` set a lemma (see Lemma): `from` is its left side and `gained` part of its right side.
/// `gained` holds only what later steps or the target use.
struct DerivationStep {
  std::size_t schema = 0;
  std::optional<std::size_t> cited;
  RankSet from;
  RankSet gained;
  std::optional<std::size_t> lemma;

  friend bool operator==(const DerivationStep&, const DerivationStep&) = default;
};

/// A derived dependency that is not in the input, stated once so that certificates sharing a
/// long stretch of derivation cite it instead of repeating it. Its steps are schema steps and
/// citations of lemmas with smaller numbers only, so lemmas never go round in a circle.
struct Lemma {
  RankSet lhs;
  RankSet rhs;
  std::vector<DerivationStep> steps;

  friend bool operator==(const Lemma&, const Lemma&) = default;
};

enum class Certificate { kTrivial, kInsideSchema, kDerived, kLost };

struct DependencyExplanation {
  RankSet lhs;
  RankSet rhs;
  bool preserved = false;
  Certificate certificate = Certificate::kLost;
  std::size_t schema = 0;             // kInsideSchema: the first schema holding both sides
  std::vector<DerivationStep> steps;  // kDerived: from the left side up to the right side
  // kLost: everything the schemas derive from the left side, `derivableSize` names. Explainer
  // leaves `derivable` empty when it cites another set (see Explainer::derivable); explain()
  // always fills it.
  RankSet derivable;
  std::size_t derivableSize = 0;
  RankSet unreachable;  // kLost: the right-side names outside the derivable set
  // kLost, when set: the derivable set is that of this other lost dependency, whose left side it
  // holds, with `derivableMore` added. Citations never go round in a circle.
  std::optional<std::size_t> derivableOf;
  RankSet derivableMore;
};

/// The lossless-join test with its certificate in name order.
struct JoinExplanation {
  JoinTest test;                      // test.steps stay empty: see `steps`
  std::vector<DerivationStep> steps;  // kGrowth: schema steps from row test.row to everything
  Rank unheld = 0;                    // kUnheld: the attribute no schema holds
};

/// Explains one record piece by piece, so that a caller can write each piece as soon as it is
/// known and keep nothing. A derived dependency may cite another preserved dependency instead
/// of repeating its steps: one preserved trivially or inside a schema, or a derived one with a
/// smaller left side, or with a left side of the same size and a larger number. Citations thus
/// never go round in a circle. The record must outlive the explainer and stay unchanged.
class Explainer {
 public:
  explicit Explainer(const Decomposition& record, std::size_t chaseMemory = kDefaultChaseMemory);

  /// Every name of the input in ascending byte order; views into the record.
  const std::vector<std::string_view>& attributes() const { return order_.names; }
  std::size_t schemaCount() const { return record_.schemaCount(); }
  /// Valid until the next call, which reuses its room.
  const RankSet& schema(std::size_t index) const {
    assert(index < record_.schemaCount() && "no such schema");
    rankInto(record_.schemaIds(index), order_.rankOf, schema_);
    return schema_;
  }
  std::size_t dependencyCount() const { return record_.dependencyCount(); }
  /// Verdicts come from PreservationEngine, so they always match fdpreserv's. The result stays
  /// valid until the next call, which reuses its room.
  const DependencyExplanation& dependency(std::size_t index);
  /// A lost dependency's whole derivable set, ascending.
  RankSet derivable(std::size_t index);
  /// The lemmas the certificates handed out so far cite, numbered from 0 in this order.
  const std::vector<Lemma>& lemmas() const { return lemmas_; }
  /// Whether every dependency is preserved.
  bool preserved() const { return preserved_; }
  /// Named by some dependency, held by no schema.
  RankSet unheld() const;
  /// Runs the lossless-join test on the first call.
  const JoinExplanation& join();
  /// When the join is lossy with a certificate table: its row `row` over the attributes in name
  /// order (see LosslessJoin::certificateRow); empty otherwise.
  std::vector<std::uint32_t> joinRow(std::size_t row);

 private:
  // kPreserved: inside a schema or derived, not yet known which.
  enum class Kind : std::uint8_t { kTrivial, kPreserved, kInside, kDerived, kLost };
  std::vector<Kind> verdicts();
  Kind kindOf(std::size_t index);
  // Whether dependency `by`, with `mine` names on its left side, may cite `cited`.
  bool citable(std::size_t cited, std::size_t by, std::size_t mine);
  auto citableBy(std::size_t by);  // the test for the closure's rules
  // The engines number by attribute id; these translate what they return.
  void ranksInto(std::span<const AttributeId> ids, RankSet& out) const;  // sorted
  void toRanks(std::vector<AttributeId>& ids) const;                     // in place, sorted
  std::vector<DerivationStep> ranked(std::vector<SchemaStep>&& steps) const;
  void explainLost(std::size_t index, DependencyExplanation& out);
  const DerivableSets& derivableSets();
  // The steps of a derived dependency's certificate.
  void stepsOfFiredRules(std::vector<DerivationStep>& steps,
                         std::size_t most = static_cast<std::size_t>(-1)) const;  // firings
  void growRest(std::size_t index, std::span<const AttributeId> reached,
                std::vector<DerivationStep>& steps);
  void prune(std::vector<DerivationStep>& steps, std::span<const Rank> lhs,
             std::span<const Rank> rhs);
  // Long stretches of one-name steps become citations of lemmas (see explanation.cpp).
  class Sharing;
  void share(std::vector<DerivationStep>& steps, std::span<const Rank> rhs);
  bool walkedBefore(std::span<const DerivationStep> run, std::span<const Rank> side);
  bool hop(RankSet from, RankSet reached, Rank target, std::vector<AttributeId>& start,
           std::vector<DerivationStep>& steps);
  void hopThenGrow(std::size_t index, DependencyExplanation& out);
  std::span<const std::uint32_t> components();

  const Decomposition& record_;
  std::size_t chaseMemory_;
  PreservationEngine engine_;
  // Pieces of the record are ranked when asked for: its sides are in name order already.
  NameOrder order_;
  std::vector<Kind> kind_;               // per dependency
  std::vector<std::uint32_t> schemaOf_;  // per dependency preserved inside a schema: the first
  bool preserved_ = true;
  // Derived and inside-schema dependencies, fired as rules by a derivation. By id.
  WatchedClosure<Decomposition> rules_;
  std::vector<char> needed_, inLhs_;
  mutable RankSet schema_;  // the room schema() answers in
  DependencyExplanation current_;
  std::optional<LosslessJoin> lossless_;
  JoinExplanation join_;
  std::vector<Lemma> lemmas_;
  // Lemmas by the bytes of their names, the keys interned as names are: no allocation per key.
  struct LemmaIndex {
    NameTable keys;
    std::vector<std::size_t> lemma;  // by key
    std::optional<std::size_t> find(std::string_view key) const {
      const auto id = keys.find(key);
      if (!id) return std::nullopt;
      return lemma[*id];
    }
    // A key stated before keeps its lemma unless `replace`.
    void set(std::string_view key, std::size_t number, bool replace) {
      const AttributeId id = keys.intern(key);
      if (id == lemma.size()) {
        lemma.push_back(number);
      } else if (replace) {
        lemma[id] = number;
      }
    }
  };
  LemmaIndex lemmaOf_;                 // by left side and right side
  LemmaIndex lemmaFrom_;               // the last stated, by left side
  std::vector<Rank> lemmaStart_;       // per lemma: the name of its left side its path starts from
  std::vector<AttributeId> idOf_;      // by rank
  std::vector<std::uint32_t> uses_;    // per rank, zero between calls
  std::vector<std::uint32_t> walked_;  // per rank: the mark of the last stretch through it
  std::optional<DerivableSets> derivable_;  // grown on the first lost dependency
  std::vector<std::uint32_t> components_;   // dependencyComponents, on first use
  // Chains of one-name steps, with no side or with a hub as side, and per chain position its
  // name's level and jumps (see Sharing). Built on the first long derivation.
  struct Chains {
    StepPaths paths;
    std::vector<int> level;
    std::vector<std::size_t> next, prev;
  };
  std::vector<Chains> chains_;
  bool chainsBuilt_ = false;
  void buildChains();
  // The chains that lead from the left side to the right side, if any, and how.
  const Chains* chainsTo(std::size_t index, std::vector<StepPaths::Stretch>& stretches) const;
  static std::size_t stretchLength(std::span<const StepPaths::Stretch> stretches);
  // A derivation through the steps of two-name schemas, when a short search finds one.
  bool searchSteps(std::size_t index, std::vector<DerivationStep>& steps);
  // The derivation along them, its long stretches shared.
  void stepsAlong(const Chains& chains, std::span<const StepPaths::Stretch> stretches,
                  std::vector<DerivationStep>& steps);
  // Chains of steps from several names (see window_steps.h), built with the chains above.
  std::shared_ptr<WindowSteps> windows_;
  bool stepsThroughWindows(std::size_t index, std::vector<DerivationStep>& steps);
};

/// The whole explanation at once, for callers that keep it (tests and small inputs).
struct Explanation {
  std::vector<std::string_view> attributes;
  std::vector<RankSet> schemas;
  std::vector<DependencyExplanation> dependencies;  // in input order
  std::vector<Lemma> lemmas;
  RankSet unheld;
  JoinExplanation join;
  std::vector<std::vector<std::uint32_t>> joinTable;  // the certificate table when it has one
  bool preserved = true;
};

Explanation explain(const Decomposition& record, std::size_t chaseMemory = kDefaultChaseMemory);

}  // namespace fdp
