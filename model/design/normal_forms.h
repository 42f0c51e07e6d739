// The normal form of each schema of a decomposition, with one violating dependency for each form
// it fails.
// model/design: keys, covers, projections, schema keys, normal forms (here) and synthesis.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"
#include "model/design/keys.h"
#include "model/design/projection.h"
#include "model/design/schema_keys.h"

namespace fdp {

enum class NormalForm { kFirst, kSecond, kThird, kBoyceCodd };

enum class ViolationReason {
  kNotSuperkey,  // the left side is not a superkey of the schema
  kNotPrime,     // ... and the right side is in no key
  kPartOfKey,    // the left side is a proper part of a key and the right side is in no key
};

/// A dependency X -> A that holds inside the schema and breaks `form`.
struct Violation {
  NormalForm form = NormalForm::kBoyceCodd;
  RankSet lhs;
  Rank rhs = 0;
  ViolationReason reason = ViolationReason::kNotSuperkey;
  RankSet key;  // kPartOfKey: the key the left side is a part of
};

/// What left a schema's form open.
enum class FormStop {
  kKeySearch,        // the budget ran out in the key search
  kViolationSearch,  // the budget ran out in the search for violations, after the key search
  kTooWideForKeys,   // the shortcuts leave it open and keys are searched only up to kMaxKeyedNames
  // The keys are known, but violations are searched only up to kMaxKeyedNames names.
  kTooWideForViolations,
};

struct SchemaAnalysis {
  RankSet schema;
  /// False when the budget left the form open: then `normalForm` is the highest form known to
  /// hold and `stop`, `budget` and the keys found say what stopped the search.
  bool decided = true;
  NormalForm normalForm = NormalForm::kFirst;
  FormStop stop = FormStop::kKeySearch;
  std::uint64_t budget = 0;  // the limit of the budget that stopped it
  Projection projection;
  /// Keys of the schema under the projected dependencies; when the projection is not decided,
  /// one key found under F, or none when the budget ran out first (incomplete either way).
  KeyList keys;
  /// One per form the schema is known to fail, 2NF first.
  std::vector<Violation> violations;

  /// Whether a larger budget could decide it.
  bool raising() const {
    assert(!decided && "only an open form has a reason");
    switch (stop) {
      case FormStop::kKeySearch:
      case FormStop::kViolationSearch:
        return true;
      case FormStop::kTooWideForKeys:
      case FormStop::kTooWideForViolations:
        return false;
    }
    return false;
  }
};

/// Analyses the schemas of one input under F. The input's lists must outlive it.
class SchemaAnalyzer {
 public:
  SchemaAnalyzer(const DependencyList& f, std::size_t attributeCount);

  /// The projection, its keys and the form decide it exactly where the budget allows (and
  /// `project` is set). Otherwise exact shortcuts under F: a dependency of F inside the schema
  /// whose left side is not a superkey breaks BCNF (and 3NF when its right side is on no left side
  /// of F); when no pair y, z has y in the closure of the schema without y and z, the schema is in
  /// BCNF, and a pair with z outside that closure breaks it. What they leave open, the keys and
  /// maximal non-superkeys of the schema decide, found together under F without the projection;
  /// past kMaxKeyedNames names, a schema holding every name of F has F's keys over it, which
  /// settle 2NF. A schema that is its own only key holds no dependency and is in BCNF. The
  /// search under F has the schema's budget of its own, whatever the projection spent, so a
  /// larger budget never decides less.
  SchemaAnalysis analyze(std::span<const Rank> schema, WorkBudget& budget, bool project = true);

  DependencyClosure& fClosure() { return closure_; }

  /// Schemas of at least this many names keep their sets in several words (by default those of
  /// more than 64 names); lower, it lets tests run that path on small schemas.
  void setWideFrom(std::size_t names) { wideFrom_ = names; }
  /// Schemas of more than this many names go without the schema key search (by default those
  /// wider than its sets); lower, it lets tests run what is left for them on small schemas.
  void setKeyedUpTo(std::size_t names) {
    assert(names <= kMaxKeyedNames && "the key search's sets hold no more");
    keyedUpTo_ = names;
  }

 private:
  struct Breaks;
  void analyzeProjected(SchemaAnalysis& result, WorkBudget& budget);
  void analyzeByShortcuts(SchemaAnalysis& result, WorkBudget& budget);
  template <std::size_t Words>
  bool analyzeByKeys(SchemaAnalysis& result, Breaks& breaks, WorkBudget& budget);
  bool analyzeWideByKeys(SchemaAnalysis& result, Breaks& breaks, WorkBudget& budget);
  bool holdsEveryNameOfF(std::size_t schemaSize) const;
  bool isSuperkeyUnderF(std::span<const Rank> x, std::span<const Rank> schema);
  std::optional<std::uint64_t> innerClosure(std::span<const Rank> schema, std::uint64_t x,
                                            std::uint64_t& work);
  void prepareInner(std::span<const Rank> schema, std::uint64_t& work);
  void orderAwayPrefixes(std::size_t attributeCount);
  template <std::size_t Words>
  class Closer;

  const DependencyList& f_;
  DependencyClosure closure_;  // exact work counts for the projection
  SchemaReach reach_;          // what the projection's closures need not walk to
  // For the schema analysed without its projection, when it has under 64 names: per name, the
  // places of the names surely and maybe in its closure.
  bool reachKnown_ = false;
  std::vector<std::uint64_t> surely_, maybe_;
  std::uint64_t settledWork_ = 0;  // the steps of the superkey tests the graphs settled
  std::uint64_t shortcutWork() const { return landmark_.work() + settledWork_; }
  // The shortcuts' and key search's closures: on wide inputs most of them end in one large set.
  LandmarkClosure landmark_;
  std::vector<std::int32_t> local_;  // per attribute: its place in the schema analysed, or -1
  std::size_t wideFrom_ = SchemaSet<kNarrowWords>::kCapacity + 1;
  std::size_t keyedUpTo_ = kMaxKeyedNames;
  CompressedIndex<std::uint32_t> byFirstLhs_;  // per attribute: rules whose left side starts there
  std::vector<std::uint32_t> emptyLhs_;
  std::vector<char> onLhs_;
  RankSet namesOfF_;                       // every name on a side of F, ascending
  CompressedIndex<std::uint32_t> giving_;  // per attribute: the rules that derive it

  // For the schema analysed without its projection, when it has under 64 names and F has names
  // outside it: the rules whose left side lies in it, as places (left side, right side in it),
  // and those from a left side partly outside it that can fire in the closure of the schema.
  // Where none of the latter adds a name past the closure under the former, that is the closure
  // in the schema: no walk outside it is needed.
  struct PlaceRule {
    std::uint64_t lhs = 0, rhs = 0;
  };
  bool innerAllowed_ = false;  // for the schema analysed
  bool innerKnown_ = false;    // built for the schema analysed
  bool innerWanted_ = false;   // a closure of it walked further than innerThreshold_
  std::uint64_t innerThreshold_ = 0;
  void noteWalk(std::uint64_t steps) { innerWanted_ = innerWanted_ || steps > innerThreshold_; }
  std::vector<PlaceRule> inner_, entering_;
  StampedSet ruleSeen_;
  StampedSet needed_;
  // Per attribute: its place in an order of names whose every prefix no closure from past it
  // enters (the largest number for names outside every such prefix).
  std::vector<std::uint32_t> awayOrder_;
};

const char* normalFormName(NormalForm form);  // "1NF", "2NF", "3NF", "BCNF"

}  // namespace fdp
