// What each fddesign command computes, ready for either rendering: the analyses of model/ run
// over one input and gathered with the input's own numbering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/data/fd_discovery.h"
#include "model/data/table_check.h"
#include "model/decomposition.h"
#include "model/design/armstrong.h"
#include "model/design/cover.h"
#include "model/design/keys.h"
#include "model/design/normal_forms.h"
#include "model/design/synthesis.h"
#include "model/join/chase_steps.h"

namespace fdp {

struct ClosureAnswer {
  /// The closure in name order, names that no schema or dependency knows included as given.
  std::vector<std::string_view> closure;
  struct Step {
    std::size_t dependency = 0;  // counting from 0, in input order
    RankSet adds;
  };
  /// Every dependency that fired and added something, in the order it fired.
  std::vector<Step> steps;
};

/// The closure of `names` (a schema line's names, repeats allowed) under F.
ClosureAnswer closureAnswer(const RankedRecord& input, std::span<const std::string_view> names);

struct KeysAnswer {
  KeyList keys;
  std::uint64_t budget = 0;
};
KeysAnswer keysAnswer(const RankedRecord& input, std::uint64_t budget);

struct CoverAnswer {
  Cover cover;
  /// --steps: what the cover did, each step with the closure that justifies it.
  std::optional<CoverSteps> steps;
  std::vector<RankSet> dropClosures;    // per drop: its left side less the name, closed under F
  std::vector<RankSet> removeClosures;  // per removal: its left side closed under the rules of
                                        // `reduced` still standing, itself left out
};
CoverAnswer coverAnswer(const RankedRecord& input, bool steps);

std::vector<SchemaAnalysis> normalFormsAnswer(const RankedRecord& input, std::uint64_t budget);

struct SynthesisAnswer {
  bool boyceCodd = false;
  Synthesis synthesis;
  Decomposition record;           // the schemas with the input's dependencies, over its names
  std::vector<std::size_t> lost;  // dependencies of the input the schemas do not preserve
  // --steps: what the synthesis did; for BCNF, per split its left side closed under F.
  std::optional<ThirdNormalFormSteps> thirdSteps;
  std::optional<BoyceCoddSteps> boyceCoddSteps;
  std::vector<RankSet> splitClosures;
};
/// The input must outlive the answer: the answer's record shares its names.
SynthesisAnswer synthesisAnswer(const Decomposition& input, const RankedRecord& ranked,
                                bool boyceCodd, std::uint64_t budget, bool steps = false);
/// Why a synthesis with `budget` was left open, after "not decided: ".
std::string synthesisUndecidedText(const RankedRecord& input, const Synthesis& synthesis,
                                   std::uint64_t budget);
/// Names up to which a part made by a split and split again is listed where it is split: past
/// them it is cited by the split that made it, so that a deep split's lines stay short.
inline constexpr std::size_t kListedSplitNames = 64;

/// The splits' lines in order. A line is "split {S} by X->Y ({X} is not a superkey): {X,Y} and
/// {S less Y}", but S is "the first part of split K (M names)" or "the rest of split K (M names)"
/// where it is such a part of over kListedSplitNames names, the rest is "the rest (M names)"
/// where a later line cites it so, and a line a later one cites starts "split N: ", N counting the
/// splits from 1.
class SplitLines {
 public:
  /// `listed` stands for kListedSplitNames (lower, it lets tests cite parts of small inputs).
  SplitLines(const RankedRecord& input, const std::vector<SchemaSplit>& splits,
             std::size_t listed = kListedSplitNames);
  /// Moves to the next split (the first at the first call); false past the last.
  bool next() { return replay_.next(); }
  std::size_t index() const { return replay_.index(); }
  const SchemaSplit& split() const { return splits_[index()]; }
  const SplitReplay& replay() const { return replay_; }
  bool numbered() const { return cited_[index()] != 0; }
  bool listsSchema() const { return !cites(split()); }
  bool listsRest() const { return (cited_[index()] & kRestCited) == 0; }
  std::string text() const;

 private:
  static constexpr char kFirstCited = 1, kRestCited = 2;
  bool cites(const SchemaSplit& split) const {
    return split.parent != SchemaSplit::kStart && split.size > listed_;
  }
  const RankedRecord& input_;
  const std::vector<SchemaSplit>& splits_;
  std::size_t listed_;
  SplitReplay replay_;
  std::vector<char> cited_;  // per split: which of its parts a later line cites
};

struct ArmstrongAnswer {
  ArmstrongTable table;
  std::uint64_t budget = 0;
};
ArmstrongAnswer armstrongAnswer(const RankedRecord& input, std::uint64_t budget);
/// Why the table was left open, after "not decided: ".
std::string armstrongUndecidedText(const RankedRecord& input, const ArmstrongAnswer& answer);

/// discover's answer: the table's rows, how empty fields compared, and what was found.
struct DiscoverAnswer {
  std::uint64_t rows = 0;
  EmptyFields empty = EmptyFields::kEqual;
  Discovery found;
};
/// Why a discovery with `budget` was left open, after "not decided: ": which right sides it
/// finished (input: the columns by rank) and which it did not.
std::string discoverUndecidedText(const RankedRecord& input, const Discovery& found,
                                  std::uint64_t budget);

/// kRelation is no --require item: it is checked whenever the relation is stated.
enum class Requirement { kRelation, kPreserving, kLossless, kSecond, kThird, kBoyceCodd };

/// The requirement named by a --require item (`preserving`, `lossless`, `2nf`, `3nf`, `bcnf`), in
/// any case.
std::optional<Requirement> requirementNamed(std::string_view name);
const char* requirementName(Requirement requirement);

struct RequirementAnswer {
  Requirement requirement = Requirement::kPreserving;
  /// Nothing when a budget or the chase's work limit left it open.
  std::optional<bool> holds;
  /// Why it holds, or every failure (every open schema when nothing fails); names byte for byte.
  std::vector<std::string> reasons;
  std::vector<std::size_t> lost;  // preserving: every dependency not preserved, in input order
  struct FailingSchema {
    std::size_t schema = 0;
    Violation violation;
  };
  std::vector<FailingSchema> failing;  // a normal form: every schema not in it
  RankSet missing;                     // relation: the names no schema holds
  /// lossless with --steps: the chase's steps; names view the input's. A table of up to
  /// ChaseSteps::kMaxListed rows and columns is decided by the chase alone, each application
  /// listed; a larger one as without --steps, the chase's applications counted when it ran.
  struct Chase {
    std::size_t rows = 0;
    std::size_t columns = 0;
    bool ran = false;
    bool listed = false;  // every application is listed
    std::uint64_t applications = 0;
    struct Application {
      std::vector<std::string_view> agree;  // in name order
      std::size_t first = 0;                // rows, counting from 0, first < second
      std::size_t second = 0;
      std::vector<std::string_view> equated;  // in name order
    };
    std::vector<Application> list;
  };
  std::optional<Chase> chase;
};
/// The answers in the order asked. The relation's answer comes first when `relation` is set:
/// then U, the ranked record's names, is the relation.
/// With `steps`, lossless records the chase's steps (see RequirementAnswer::Chase).
std::vector<RequirementAnswer> checkAnswer(const Decomposition& input, const RankedRecord& ranked,
                                           std::span<const Requirement> requirements,
                                           std::uint64_t budget, bool relation, bool steps = false);

/// The names of U that no schema holds.
RankSet namesInNoSchema(const RankedRecord& input);

/// Renderings shared by the text and the check reasons.
std::string namesText(const RankedRecord& input, std::span<const Rank> ranks);
std::string violationText(const RankedRecord& input, const Violation& violation);

/// validate: F checked against the rows of a table.
struct ValidateAnswer {
  std::uint64_t rows = 0;
  std::size_t columns = 0;
  EmptyFields empty = EmptyFields::kEqual;
  /// Per dependency, in input order: the names its rows' values are shown over (its left side,
  /// then its right side, each in the table's column order), and its verdict.
  std::vector<std::vector<std::string_view>> over;
  std::vector<RuleVerdict> verdicts;
};

/// F over the table's columns, one rule per dependency in input order, with the names each
/// rule's values are shown over. Empty when every name of F is a column, else the message naming
/// those that are not.
std::string validateRules(const RankedRecord& input, std::span<const std::string_view> header,
                          std::vector<ColumnRule>& rules,
                          std::vector<std::vector<std::string_view>>& over);

}  // namespace fdp
