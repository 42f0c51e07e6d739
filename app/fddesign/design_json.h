// fddesign's JSON: one document per run, names as JSON strings (U+FFFD for bytes that are not
// UTF-8, listed again in hexadecimal under "undecodable_names"), the reader's notes under
// "warnings".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/common/input_reader.h"
#include "app/common/sql_catalog.h"
#include "app/fddesign/design_commands.h"
#include "app/fddesign/exercise_sheet.h"
#include "app/fddesign/grade_answer.h"

namespace fdp {

/// Members shared by every command's document, written first and last.
struct JsonFrame {
  std::string_view command;
  std::span<const InputWarning> warnings;
  const SqlCatalog* fromSql = nullptr;  // then its tables and foreign keys follow the warnings
};

void appendClosureJson(const JsonFrame& frame, const RankedRecord& input,
                       std::span<const std::string_view> start, const ClosureAnswer& answer,
                       std::string& out);
void appendKeysJson(const JsonFrame& frame, const RankedRecord& input, const KeysAnswer& answer,
                    std::string& out);
void appendCoverJson(const JsonFrame& frame, const RankedRecord& input, const CoverAnswer& answer,
                     std::string& out);
void appendNormalFormsJson(const JsonFrame& frame, const RankedRecord& input,
                           std::span<const SchemaAnalysis> schemas, std::string& out);
void appendSynthesisJson(const JsonFrame& frame, const RankedRecord& input,
                         const SynthesisAnswer& answer, std::string& out);
void appendArmstrongJson(const JsonFrame& frame, const RankedRecord& input,
                         const ArmstrongTable& table, std::string& out);
void appendCheckJson(const JsonFrame& frame, const RankedRecord& input,
                     std::span<const RequirementAnswer> answers, std::string& out);
void appendValidateJson(const JsonFrame& frame, const RankedRecord& input,
                        const ValidateAnswer& answer, std::string& out);
/// input: the table's columns by rank (names only).
void appendDiscoverJson(const JsonFrame& frame, const RankedRecord& input,
                        const DiscoverAnswer& answer, std::string& out);

void appendGradeJson(const JsonFrame& frame, const RankedRecord& input, const GradeRun& run,
                     std::string& out);

/// exercise: the kind, seed, size and draw, the task, the exercise and solution files' bytes and,
/// for closure, the start; for decomposition, the lost dependencies' lines.
void appendExerciseJson(const JsonFrame& frame, const RankedRecord& none,
                        const ExerciseSheet& sheet, std::uint64_t seed, std::string& out);

}  // namespace fdp
