// Exercises for a course: a seeded draw of small relations, each kept only when it teaches what
// its kind is about (several keys, a cover with both kinds of waste, a BCNF split that loses a
// dependency, ...), checked with the engines that answer the questions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/core/internal/split_mix64.h"

namespace fdp {

enum class ExerciseKind {
  kClosure,
  kKeys,
  kCover,
  kCanonicalCover,
  kEquivalent,
  kNormalForms,
  kDecomposition
};

std::optional<ExerciseKind> exerciseKindNamed(std::string_view name);
const char* exerciseKindName(ExerciseKind kind);
inline constexpr std::string_view kExerciseKindNames =
    "closure, keys, cover, canonical-cover, equivalent, normal-forms, decomposition";

inline constexpr std::size_t kMinExerciseNames = 3;
inline constexpr std::size_t kMaxExerciseNames = 12;
inline constexpr std::size_t kDefaultExerciseNames = 6;
/// Draws tried before the seed is given up.
inline constexpr std::size_t kExerciseTries = 20'000;

struct Exercise {
  ExerciseKind kind = ExerciseKind::kKeys;
  std::size_t names = 0;  // U is 0 .. names-1
  /// U itself, except for normal-forms: three schemas whose union is U.
  std::vector<RankSet> schemas;
  DependencyList dependencies;
  RankSet start;         // closure: the set closed
  std::size_t draw = 0;  // the draw that qualified, from 1; 0 when none of kExerciseTries did
};

/// The first of the seed's `tries` draws of `names` names (kMinExerciseNames ..
/// kMaxExerciseNames) that meets the kind's criteria; `draw` is 0 when none does.
Exercise drawExercise(ExerciseKind kind, std::size_t names, std::uint64_t seed,
                      std::size_t tries = kExerciseTries);

/// Whether the exercise meets its kind's criteria:
///   closure: the closure of the start takes three rounds (fewer for fewer than five names) of
///     firing every dependency whose left side the set holds, and it is not all of U;
///   keys: at least three keys (two for three names);
///   cover, canonical-cover, equivalent: a left-side name of F that can go and a dependency of F
///     that the others imply (canonical-cover also: two right-side names merged);
///   normal-forms: three different schemas covering U are at three different forms (two for
///     three or four names);
///   decomposition: the BCNF synthesis loses a dependency.
bool meetsCriteria(const Exercise& exercise);

}  // namespace fdp
