// fddesign grade: an answer file read with the same reader as every input, its names taken as
// attributes of the exercise's U, and graded by the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "app/fddesign/design_commands.h"
#include "model/core/dependency_list.h"
#include "model/design/grading.h"

namespace fdp {

enum class GradeKind {
  kClosure,
  kKeys,
  kCover,
  kCanonicalCover,
  kEquivalent,
  kNormalForms,
  kProjection,
  kDecomposition,
};

/// The kind of that name as typed (`canonical-cover`), or nothing.
std::optional<GradeKind> gradeKindNamed(std::string_view name);
const char* gradeKindName(GradeKind kind);
inline constexpr std::string_view kGradeKindNames =
    "closure, keys, cover, canonical-cover, equivalent, normal-forms, projection, decomposition";
/// Whether the kind takes one more argument, a set of names: closure's X, projection's R.
bool gradeKindTakesNames(GradeKind kind);
/// Empty when `name` is a kind, else the message naming it.
std::string gradeKindMessage(std::string_view name);

struct GradeRun {
  GradeKind kind = GradeKind::kClosure;
  RankSet start;                       // closure: the set closed; projection: the schema
  std::vector<InputWarning> warnings;  // the answer's, counting its own lines
  std::vector<std::size_t> lines;      // per answer item: its line in the answer, from 1
  std::vector<RankSet> sets;           // closure (one) and keys: the answer's sets
  DependencyList dependencies;         // the other kinds: the answer's dependencies
  std::vector<NormalForm> forms;       // normal-forms: the claims, one per line
  std::uint64_t budget = 0;            // keys, normal-forms, projection: the work budget
  ClosureGrade closure;
  KeysGrade keys;
  DependencyGrade grade;
  std::vector<SchemaAnalysis> analyses;  // normal-forms: the exercise's schemas
  FormsGrade formsGrade;
  Projection projection;  // projection: onto `start`
  ProjectionGrade projectionGrade;
  /// decomposition: the answer's schemas (in `sets`) with F, ranked by their own names, and what
  /// `check` says of them; the names of U no schema holds; each schema inside another, as (inner,
  /// outer), a note and no fault.
  std::shared_ptr<const Decomposition> decomposition;
  RankedRecord decompositionRanked;
  std::vector<RequirementAnswer> requirements;
  RankSet uncovered;
  std::vector<std::pair<std::size_t, std::size_t>> inside;
  GradeSummary decompositionSummary;
  const GradeSummary& summary() const;
};

/// Reads `answer` (the bytes of the file called `answerName`) and grades it against the
/// exercise. Empty when it was graded, else the misuse message (a name outside U, an empty
/// answer, a line of the wrong shape), naming the file and the line.
/// decomposition: grades `run.sets`, the answer's schemas (ranks of the exercise's U).
void gradeDecomposition(const RankedRecord& exercise, std::span<const Requirement> requirements,
                        std::uint64_t budget, GradeRun& run);

/// `requirements`: decomposition, the --require list.
std::string gradeAnswer(const RankedRecord& exercise, GradeKind kind, std::string_view names,
                        std::string_view answer, std::string_view answerName, std::uint64_t budget,
                        std::span<const Requirement> requirements, GradeRun& run);

}  // namespace fdp
