// Grading a student's answer by what it means, never by its spelling: a closure, a list of keys,
// a cover, a canonical cover or a set of dependencies equivalent to F, each judged item by item
// with the reason behind every verdict as data (a derivation, a smaller key, a two-row table),
// for the programs to word.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"
#include "model/design/keys.h"
#include "model/design/normal_forms.h"
#include "model/design/projection.h"
#include "model/design/witness.h"

namespace fdp {

/// Steps of a closure under one list of dependencies: each a dependency of that list that fired
/// and the names it added, in the order they fired.
struct Derivation {
  struct Step {
    std::size_t rule = 0;
    RankSet adds;  // ascending
  };
  std::vector<Step> steps;
};

/// Every step of the closure of `start`; the closure must be built over the list the steps name.
Derivation closureSteps(DependencyClosure& closure, std::span<const Rank> start);
/// Only the steps that the closure of `start` needs to reach `target`, in the order they fired;
/// `attributeCount` bounds the ranks.
Derivation derivationOf(DependencyClosure& closure, const DependencyList& rules,
                        std::span<const Rank> start, Rank target, std::size_t attributeCount);

/// A dependency X->Y that one list does not imply: X's closure under that list, and two rows
/// that agree exactly on it, so satisfy the list (and the other list, when it is closed under
/// that one too) and break X->Y.
struct NotImplied {
  RankSet lhs;
  RankSet rhs;
  RankSet closure;
  TwoRows rows;
};

/// Items right, wrong and missing; the score is right / (answer items + missing items).
struct GradeSummary {
  std::size_t right = 0;
  std::size_t wrong = 0;
  std::size_t missing = 0;
  /// False when a search stopped at its budget before it could tell whether something is missing.
  bool decided = true;
  bool allRight() const { return wrong == 0 && missing == 0 && decided; }
  double score() const {
    const std::size_t items = right + wrong + missing;
    return items == 0 ? 1.0 : static_cast<double>(right) / static_cast<double>(items);
  }
};

struct ClosureGrade {
  RankSet closure;                         // X+ under F
  RankSet right, wrong, missing;           // answer ∩ X+, answer less X+, X+ less answer
  std::vector<Derivation> whyMissing;      // per missing name: the steps from X that reach it
  Derivation steps;                        // every step of X+: none adds a wrong name
  std::optional<NotImplied> wrongWitness;  // X->wrong, broken by rows agreeing on X+
  GradeSummary summary;
};

/// The answer `answer` (ascending) for the closure of `x` (ascending) under `f`.
ClosureGrade gradeClosure(const DependencyList& f, std::size_t attributeCount,
                          std::span<const Rank> x, std::span<const Rank> answer);

struct KeyItem {
  enum class Verdict { kKey, kNotSuperkey, kNotMinimal, kRepeated };
  Verdict verdict = Verdict::kKey;
  std::optional<NotImplied> notSuperkey;  // K->U less K+, with K+ and the rows
  RankSet smallerKey;                     // kNotMinimal: a key inside it
  RankSet smallerClosure;                 // kNotMinimal: the smaller key's closure, all of U
  std::size_t repeats = 0;                // kRepeated: the earlier item it repeats
};

struct KeysGrade {
  std::vector<KeyItem> items;  // in answer order
  /// The keys of the search that the answer lacks; when the search is complete, every one.
  std::vector<RankSet> missing;
  bool complete = true;  // the search listed every key
  GradeSummary summary;
};

/// The answer's sets (each ascending) as the keys of U = 0 .. attributeCount-1 under `f`, against
/// `search`, the keys the search over F found (complete or cut short by its budget).
KeysGrade gradeKeys(const DependencyList& f, std::size_t attributeCount,
                    std::span<const RankSet> answer, const KeyList& search);

enum class DependencyKind {
  kCover,      // a minimal cover: one name on each right side
  kCanonical,  // a minimal cover with equal left sides merged: each left side once
  kEquivalent  // equivalent to F, nothing more
};

struct DependencyItem {
  std::optional<NotImplied> notImplied;  // F does not imply the item
  bool severalOnRight = false;           // kCover: more than one name on the right
  RankSet trivial;                       // right-side names also on the left
  /// A left-side name that can go: the closure, under the answer, of the left side without it
  /// holds `target`, one of the right side's names; `why` is that derivation, over the parts.
  struct Extraneous {
    Rank name = 0;
    Rank target = 0;
    Derivation why;
  };
  std::vector<Extraneous> extraneous;
  /// A right-side name that the other parts of the answer derive from the left side.
  struct Redundant {
    Rank target = 0;
    Derivation why;
  };
  std::vector<Redundant> redundant;
  std::optional<std::size_t> repeats;     // every part already on this earlier item
  std::optional<std::size_t> sameLeftAs;  // kCanonical: this earlier item has the left side
  bool right() const {
    return !notImplied && !severalOnRight && trivial.empty() && extraneous.empty() &&
           redundant.empty() && !repeats && !sameLeftAs;
  }
};

struct DependencyGrade {
  DependencyKind kind = DependencyKind::kCover;
  /// The answer split into one-name right sides, trivial and repeated parts left out: the list
  /// every derivation under the answer counts in. `itemOf[p]` is the answer item of part p.
  DependencyList parts;
  std::vector<std::size_t> itemOf;
  std::vector<DependencyItem> items;  // in answer order
  /// The dependencies of F, by number, that the answer does not imply; the rows satisfy the
  /// answer and break the dependency.
  struct Missing {
    std::size_t dependency = 0;
    NotImplied why;
  };
  std::vector<Missing> missing;
  GradeSummary summary;
};

/// The answer's dependencies (each side ascending) against F, as a cover, a canonical cover or an
/// equivalent set. Polynomial: one closure per test.
DependencyGrade gradeDependencies(DependencyKind kind, const DependencyList& f,
                                  std::size_t attributeCount, const DependencyList& answer);

struct FormItem {
  enum class Verdict {
    kRight,
    kTooHigh,     // the schema breaks a form up to the claim: `violation`
    kTooLow,      // the schema is known to meet a form above the claim: `known`
    kNotDecided,  // the analysis stopped at its budget between the claim and what it knows
    kExtra,       // a line past the last schema
  };
  Verdict verdict = Verdict::kRight;
  NormalForm claim = NormalForm::kFirst;
  NormalForm known = NormalForm::kFirst;  // the highest form known to hold
  /// kTooHigh: the violation of the lowest form the schema fails, and two rows that satisfy F
  /// and break "its left side determines the schema".
  std::optional<Violation> violation;
  std::optional<NotImplied> notSuperkey;
};

struct FormsGrade {
  std::vector<FormItem> items;       // in answer order
  std::vector<std::size_t> missing;  // the schemas, by number, that no line answers
  GradeSummary summary;              // a line not decided counts in none of the three
};

/// One claimed form per schema, in the schemas' order, against their analyses under `f`.
FormsGrade gradeNormalForms(const DependencyList& f, std::size_t attributeCount,
                            std::span<const SchemaAnalysis> truth,
                            std::span<const NormalForm> claims);

struct ProjectionGrade {
  /// Per answer item: its names outside the schema.
  std::vector<RankSet> outside;
  /// The answer as an equivalent of the projection, in ranks of U: an item's `notImplied` is
  /// under F (its rows satisfy F), a missing one is a dependency of the projection's cover.
  DependencyGrade grade;
  DependencyList projected;  // the projection's cover in ranks of U, when decided
  bool decided = true;
};

/// The answer (sides ascending, ranks of U) as the dependencies that hold in `schema`, against
/// `projection`, the projection of F onto it (decided or not).
ProjectionGrade gradeProjection(const DependencyList& f, std::size_t attributeCount,
                                std::span<const Rank> schema, const Projection& projection,
                                const DependencyList& answer);

}  // namespace fdp
