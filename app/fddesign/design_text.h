// fddesign's text: names byte for byte, joined by commas as in the report; sets in braces where
// the empty set must show.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/fddesign/design_commands.h"
#include "app/fddesign/grade_answer.h"

namespace fdp {

void appendClosureText(const RankedRecord& input, std::span<const std::string_view> start,
                       const ClosureAnswer& answer, std::string& out);
void appendKeysText(const RankedRecord& input, const KeysAnswer& answer, std::string& out);
/// The covers; with steps, each step after them, one line each.
void appendCoverText(const RankedRecord& input, const CoverAnswer& answer, std::string& out);
/// --steps of a synthesis, for standard error: "steps:" and one line per step.
void appendSynthesisStepsText(const RankedRecord& input, const SynthesisAnswer& answer,
                              std::string& out);
void appendNormalFormsText(const RankedRecord& input, std::span<const SchemaAnalysis> schemas,
                           std::string& out);
/// One line per dependency: "X->Y".
void appendRules(const RankedRecord& input, const DependencyList& rules, std::string& out);
/// The record in the input format, which every program of the project reads back as the same
/// sets: schema lines (the schema of the empty name alone as ","), an empty line, dependencies.
void appendInputText(const Decomposition& record, std::string& out);
/// One line per lost dependency: "not preserved: dependency N: X->Y".
void appendLostText(const Decomposition& record, std::span<const std::size_t> lost,
                    std::string& out);
/// One line per reason of every requirement: "NAME: holds|fails|not decided: REASON"; under a
/// chase with steps, a line of its size and one per rule application.
void appendCheckText(std::span<const RequirementAnswer> answers, std::string& out);
void appendValidateText(const RankedRecord& input, const ValidateAnswer& answer, std::string& out);

/// The complete table as CSV: a header of U's names in name order, then its rows.
void appendArmstrongText(const RankedRecord& input, const ArmstrongTable& table, std::string& out);

/// What left a projection or a schema's form open, without the hint to raise the budget.
std::string projectionStopText(const Projection& projection);
std::string formStopText(const SchemaAnalysis& analysis);

/// grade: one line per answer item, right or wrong with each reason under it (derivations, the
/// two-row tables as CSV lines), the missing items, the summary, the score and the verdict.
void appendGradeText(const RankedRecord& input, const GradeRun& run, std::string& out);
/// Two rows as CSV: a header of U's names, then the rows; a name holding a quote, a carriage
/// return or a blank at either end is quoted.
std::string rowsCsv(const RankedRecord& input, const TwoRows& rows);
/// "4/6 = 0.667": right over all items, then rounded.
std::string scoreText(const GradeSummary& summary);

/// The hint after every budget that ran out.
inline constexpr std::string_view kRaiseBudget = " (raise it with --budget)";

}  // namespace fdp
