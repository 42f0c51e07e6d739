// fddesign exercise: a drawn exercise worded for a course, as the input file and answer files
// that fddesign reads, or as a sheet in Markdown or LaTeX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/design/exercise.h"

namespace fdp {

enum class ExerciseFormat { kText, kMarkdown, kLatex };
/// What --exercise-only, --solution-only and --start-only keep of the text.
enum class ExercisePart { kBoth, kExercise, kSolution, kStart };

/// The exercise in words, and its two files.
struct ExerciseSheet {
  Exercise exercise;
  std::string task;      // one paragraph of English
  std::string input;     // the exercise, an input file
  std::string start;     // closure: the set closed, as on a schema line
  std::string solution;  // in the syntax fddesign grade reads (normal-forms: NAMES: FORM lines;
                         // decomposition: the schemas as an input file)
  std::string lost;      // decomposition: one "not preserved" line per lost dependency
};

/// Parses --format (text, markdown, latex) and --size (kMinExerciseNames ..
/// kMaxExerciseNames); empty when both are good, else the message.
std::string parseExerciseFormat(std::string_view text, ExerciseFormat& format);
std::string parseExerciseSize(std::string_view text, std::size_t& size);
std::string parseExerciseSeed(std::string_view text, std::uint64_t& seed);

/// Draws the exercise and words it; nothing when no draw of the seed qualified.
std::optional<ExerciseSheet> exerciseSheet(ExerciseKind kind, std::size_t size, std::uint64_t seed);
/// "no draw of seed N in T tries is an instructive KIND exercise of S names; try another seed".
std::string noExerciseText(ExerciseKind kind, std::size_t size, std::uint64_t seed);

void appendExerciseText(const ExerciseSheet& sheet, ExercisePart part, std::string& out);
void appendExerciseSheet(const ExerciseSheet& sheet, ExerciseFormat format, std::uint64_t seed,
                         std::string& out);

}  // namespace fdp
