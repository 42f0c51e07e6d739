/*
 * Renders answers as plain text appended to the caller's string. Sets arrive as ranks and become
 * names through the RankedRecord they were numbered in, so the two must belong together;
 * dependencies, schemas and keys are indexed from 0 and printed from 1. The first half writes the
 * commands' direct answers, the second the graded ones, where appendGradeText picks a writer by
 * kind and closes with the summary. Results that the budget or a width limit left open are worded
 * as such, with the reason from projectionStopText or formStopText and, where more budget can
 * help, a hint to raise it.
 */
#include "app/fddesign/design_text.h"

#include <cassert>
#include <cstdio>

#include "app/common/csv_text.h"
#include "app/common/report_text.h"

namespace fdp {
namespace {

// For lines without braces, where an empty list would leave nothing after the colon; setText shows
// an empty set by its braces instead.
std::string listText(const RankedRecord& input, std::span<const Rank> ranks) {
  return ranks.empty() ? "none" : namesText(input, ranks);
}

std::string setText(const RankedRecord& input, std::span<const Rank> ranks) {
  std::string text = "{";
  text += namesText(input, ranks);
  text += '}';
  return text;
}

std::string budgetText(std::uint64_t limit) { return "work budget of " + std::to_string(limit); }

std::string ruleText(const RankedRecord& input, const CoverSteps::Rule& rule) {
  const Rank rhs[] = {rule.rhs};
  return namesText(input, rule.lhs) + "->" + namesText(input, rhs);
}

// Only a count of exactly 1 takes the singular, so zero reads "0 rows".
std::string countText(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string namesSetText(std::span<const std::string_view> names) {
  std::string text = "{";
  appendNamesText(names, text);
  text += '}';
  return text;
}

// What a start's splits came to: "loses N dependencies and gives M schemas".
std::string splitOutcomeText(std::size_t lost, std::size_t schemas) {
  return "loses " + countText(lost, "dependency", "dependencies") + " and gives " +
         countText(schemas, "schema", "schemas");
}

}  // namespace

void appendRules(const RankedRecord& input, const DependencyList& rules, std::string& out) {
  for (std::size_t d = 0; d < rules.size(); ++d) {
    out += namesText(input, rules.lhs(d));
    out += "->";
    out += namesText(input, rules.rhs(d));
    out += '\n';
  }
}

// Gives the bare reason without a hint about the budget; callers add that when
// projection.raising() says so. For 20 names and a budget of 1000 the subset case reads "the
// projection onto 20 names needs 2^20 subsets, more than the work budget of 1000 allows".
std::string projectionStopText(const Projection& projection) {
  assert(!projection.decided && "only an open projection has a reason");
  const std::string names = std::to_string(projection.names);
  const std::string subsets =
      "the projection onto " + names + " names needs 2^" + names + " subsets, more than ";
  switch (projection.stop) {
    case ProjectionStop::kNotAsked:
      return "not asked for";
    case ProjectionStop::kTooManyNames:
      return subsets + "the 2^" + std::to_string(kMaxProjectedNames) + " ever listed";
    case ProjectionStop::kSubsetsOverBudget:
      return subsets + "the " + budgetText(projection.budget) + " allows";
    case ProjectionStop::kClosuresOverBudget:
      return "the " + budgetText(projection.budget) + " ran out in the projection's closures";
  }
  return {};
}

// Two reasons name the budget and the other two the width limit kMaxKeyedNames. As with
// projections, the caller decides by raising() whether to add the hint.
std::string formStopText(const SchemaAnalysis& analysis) {
  assert(!analysis.decided && "only an open form has a reason");
  const std::string ranOut = "the " + budgetText(analysis.budget) + " ran out";
  const std::string wide = "the shortcut tests leave it open, and ";
  const std::string upTo = " only in schemas of up to " + std::to_string(kMaxKeyedNames) + " names";
  switch (analysis.stop) {
    case FormStop::kKeySearch: {
      const std::size_t count = analysis.keys.keys.size();
      return ranOut + " in the key search, after " + std::to_string(count) +
             (count == 1 ? " key" : " keys");
    }
    case FormStop::kViolationSearch:
      return ranOut + " in the search for violations, after the key search";
    case FormStop::kTooWideForKeys:
      return wide + "keys are searched" + upTo;
    case FormStop::kTooWideForViolations:
      return "the shortcut tests and the keys leave it open, and violations are searched" + upTo;
  }
  return {};
}

void appendClosureText(const RankedRecord& input, std::span<const std::string_view> start,
                       const ClosureAnswer& answer, std::string& out) {
  out += "closure of {";
  // The start and the closure are names rather than ranks, so a start name outside U is shown as
  // well. The steps below are ranks and indexes into input.dependencies.
  appendNamesText(start, out);
  out += "}: {";
  appendNamesText(answer.closure, out);
  out += "}\n";
  for (const ClosureAnswer::Step& step : answer.steps) {
    const DependencyList& f = input.dependencies;
    out += "  dependency " + std::to_string(step.dependency + 1) + ": ";
    out +=
        namesText(input, f.lhs(step.dependency)) + "->" + namesText(input, f.rhs(step.dependency));
    out += " adds " + setText(input, step.adds) + "\n";
  }
}

void appendKeysText(const RankedRecord& input, const KeysAnswer& answer, std::string& out) {
  const KeyList& keys = answer.keys;
  const std::string count = std::to_string(keys.keys.size());
  const std::string of = " of " + std::to_string(input.names.size()) + " attributes";
  // Only a finished search may state the number of keys as exact. Otherwise the number found is a
  // lower bound, and the three lists at the end need different wording too.
  if (keys.complete) {
    out += count + (keys.keys.size() == 1 ? " key" : " keys") + of + "\n";
  } else {
    out += "at least " + count + (keys.keys.size() == 1 ? " key" : " keys") + of +
           ": the search used up its work budget of " + std::to_string(answer.budget) +
           std::string(kRaiseBudget) + "\n";
  }
  for (std::size_t k = 0; k < keys.keys.size(); ++k) {
    out += "key " + std::to_string(k + 1) + ": " + setText(input, keys.keys[k]) + "\n";
  }
  if (keys.complete) {
    out += "prime: " + listText(input, keys.prime) + "\n";
    out += "in every key: " + listText(input, keys.inEvery) + "\n";
    out += "in no key: " + listText(input, keys.inNone) + "\n";
  } else {
    // After a cut-off search these lists claim only what is sure. Listed keys prove their names
    // prime, but others may be prime too. A name on no right side cannot be derived and so is in
    // every key; one on a right side and on no left side helps derive nothing and can itself be
    // derived, so it is in no key.
    out += "prime, from the keys listed: " + listText(input, keys.prime) + "\n";
    out += "in every key, being on no right side: " + listText(input, keys.inEvery) + "\n";
    out += "in no key, being on a right side and on no left side: " + listText(input, keys.inNone) +
           "\n";
  }
}

void appendCoverText(const RankedRecord& input, const CoverAnswer& answer, std::string& out) {
  const Cover& cover = answer.cover;
  out += "minimal cover, " + std::to_string(cover.minimal.size()) + " dependencies:\n";
  appendRules(input, cover.minimal, out);
  out += "\ncanonical cover, " + std::to_string(cover.canonical.size()) + " dependencies:\n";
  appendRules(input, cover.canonical, out);
  // Both covers are written in any case; the steps are present only when they were asked for.
  if (!answer.steps) return;
  const CoverSteps& steps = *answer.steps;
  out += "\nsteps:\n";
  for (const CoverSteps::Rule& rule : steps.split)
    out += "  start: " + ruleText(input, rule) + "\n";
  for (std::size_t i = 0; i < steps.drops.size(); ++i) {
    const CoverSteps::Drop& drop = steps.drops[i];
    // The rule is recorded as it was before the drop, so the shorter left side is rebuilt here.
    // For AB->C losing B this gives {A}, and the drop is justified because the closure of {A}
    // holds C.
    RankSet without;
    for (Rank a : drop.rule.lhs) {
      if (a != drop.dropped) without.push_back(a);
    }
    const Rank name[] = {drop.dropped}, rhs[] = {drop.rule.rhs};
    // dropClosures runs parallel to steps.drops, so entry i has to be the closure for drop i.
    out += "  drop " + namesText(input, name) + " from " + ruleText(input, drop.rule) +
           ": the closure of " + setText(input, without) + " is " +
           setText(input, answer.dropClosures[i]) + ", which holds " + namesText(input, rhs) + "\n";
  }
  for (std::size_t i = 0; i < steps.removed.size(); ++i) {
    const CoverSteps::Rule& rule = steps.removed[i];
    const Rank rhs[] = {rule.rhs};
    // The closure is taken without the removed rule. That it still holds the rule's right side
    // shows that the remaining rules imply it. removeClosures is parallel to steps.removed.
    out += "  remove " + ruleText(input, rule) + ": the closure of " + setText(input, rule.lhs) +
           " under the rules left is " + setText(input, answer.removeClosures[i]) +
           ", which holds " + namesText(input, rhs) + "\n";
  }
}

void appendSynthesisStepsText(const RankedRecord& input, const SynthesisAnswer& answer,
                              std::string& out) {
  out += "steps:\n";
  // Shared by both kinds of synthesis, each of which drops a schema that lies inside another.
  const auto drops = [&](std::span<const ContainedSchema> dropped) {
    for (const ContainedSchema& d : dropped) {
      out +=
          "  drop " + setText(input, d.schema) + ": inside " + setText(input, d.container) + "\n";
    }
  };
  // Which steps are present tells the kind of synthesis: this branch writes the 3NF ones and
  // returns, and what follows is for BCNF alone.
  if (const std::optional<ThirdNormalFormSteps>& third = answer.thirdSteps) {
    const DependencyList& cover = third->canonical;
    for (std::size_t d = 0; d < cover.size(); ++d) {
      out += "  cover: " + namesText(input, cover.lhs(d)) + "->" + namesText(input, cover.rhs(d)) +
             "\n";
    }
    // groups[d] is the schema made from cover dependency d. The separate loop lists the whole
    // cover before the first schema.
    for (std::size_t d = 0; d < cover.size(); ++d) {
      out += "  schema " + setText(input, third->groups[d]) + " from " +
             namesText(input, cover.lhs(d)) + "->" + namesText(input, cover.rhs(d)) + "\n";
    }
    drops(third->dropped);
    // An optional index, tested for presence and not for its value, so a holder at index 0 counts.
    // It points into the final schemas, not into `groups`.
    if (third->keyHolder) {
      out += "  key: " + setText(input, answer.synthesis.schemas[*third->keyHolder]) +
             " holds a key, its closure being U\n";
    } else if (third->addedKey.empty()) {
      out += "  key: U has no names, so no schema holds one\n";
    } else {
      out +=
          "  key: no schema's closure is U; add the key " + setText(input, third->addedKey) + "\n";
    }
    return;
  }
  assert(answer.boyceCoddSteps && "steps were recorded");
  const BoyceCoddSteps& bcnf = *answer.boyceCoddSteps;
  // Tells which of the two starts was used. The text below names that start first and compares it
  // with the other.
  const bool fromU = !answer.synthesis.fromThirdNormalForm;
  out += fromU ? "  start: U, " : "  start: the 3NF schemas ";
  for (std::size_t s = 0; s < bcnf.start.size(); ++s) {
    out += s == 0 ? "" : "; ";
    out += setText(input, bcnf.start[s]);
  }
  // Without an attempt on U there is nothing to compare, and the 3NF schemas stand as they are.
  if (!bcnf.triedU) {
    out += ", each in BCNF already";
  } else if (!bcnf.uDecided) {
    out += " (splitting U instead ran out of the work budget)";
  } else {
    const std::string third = splitOutcomeText(bcnf.lostFromThird, bcnf.schemasFromThird);
    const std::string universe = splitOutcomeText(bcnf.lostFromU, bcnf.schemasFromU);
    // The outcome of the start used comes first. From U this may read "(splitting U loses 1
    // dependency and gives 3 schemas, splitting the 3NF schemas loses 2 dependencies and gives 4
    // schemas)".
    out += fromU ? " (splitting U " + universe + ", splitting the 3NF schemas " + third + ")"
                 : " (splitting them " + third + ", splitting U " + universe + ")";
  }
  out += "\n";
  SplitLines lines(input, answer.synthesis.splits);
  while (lines.next()) {
    // splitClosures is parallel to the splits, so lines.index() picks the closure of the split
    // that next() has just moved to. That closure shows what the left side determines.
    out += "  " + lines.text() + "; the closure of " + setText(input, lines.split().lhs) + " is " +
           setText(input, answer.splitClosures[lines.index()]) + "\n";
  }
  drops(bcnf.dropped);
}

void appendNormalFormsText(const RankedRecord& input, std::span<const SchemaAnalysis> schemas,
                           std::string& out) {
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    const SchemaAnalysis& a = schemas[s];
    if (s != 0) out += '\n';
    out += "schema " + std::to_string(s + 1) + ": " + namesText(input, a.schema) + "\n";
    if (!a.projection.decided) {
      // The hint is added only if raising() holds, as a larger budget does not help against every
      // stop.
      out += "  dependencies inside: not decided: " + projectionStopText(a.projection) +
             std::string(a.projection.raising() ? kRaiseBudget : "") + "\n";
    } else if (a.projection.cover.empty()) {
      out += "  dependencies inside: none\n";
    } else {
      const DependencyList& cover = a.projection.cover;
      for (std::size_t d = 0; d < cover.size(); ++d) {
        // The projection's cover is numbered within the schema, so globalRanks turns its ranks
        // into the record's before they are named. In a schema with ranks {1, 4, 6}, the local set
        // {0, 2} stands for {1, 6}.
        out += "  holds inside: " + namesText(input, globalRanks(cover.lhs(d), a.schema)) + "->" +
               namesText(input, globalRanks(cover.rhs(d), a.schema)) + "\n";
      }
    }
    out += a.keys.complete ? "  keys:"
                           : "  keys, at least " + std::to_string(a.keys.keys.size()) + ":";
    for (const RankSet& key : a.keys.keys) {
      out += ' ';
      out += setText(input, key);
    }
    out += "\n";
    if (a.decided) {
      out += std::string("  normal form: ") + normalFormName(a.normalForm) + "\n";
    } else {
      // While undecided, a.normalForm is a lower bound: the schema is known to be in that form and
      // may be in a higher one.
      out += std::string("  normal form: not decided, at least ") + normalFormName(a.normalForm) +
             ": " + formStopText(a) + std::string(a.raising() ? kRaiseBudget : "") + "\n";
    }
    // Violations are written whether or not the form is decided, since one that was found counts
    // even if the search stopped later.
    for (const Violation& v : a.violations) {
      out += std::string("  not ") + normalFormName(v.form) + ": " + violationText(input, v) + "\n";
    }
  }
}

void appendInputText(const Decomposition& record, std::string& out) {
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    const auto ids = record.schemaIds(s);
    // A line holding nothing would end the schemas; "," reads back as the empty name alone.
    if (ids.size() == 1 && record.names().name(ids[0]).empty()) {
      out += ",\n";
      continue;
    }
    appendSchemaText(record, s, out);
    out += '\n';
  }
  // The blank line divides schemas from dependencies in the input format, so it is written even
  // when there are no dependencies.
  out += '\n';
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    appendDependencyText(record, d, out);
    out += '\n';
  }
}

void appendLostText(const Decomposition& record, std::span<const std::size_t> lost,
                    std::string& out) {
  for (std::size_t d : lost) {
    out += "not preserved: dependency " + std::to_string(d + 1) + ": ";
    appendDependencyText(record, d, out);
    out += '\n';
  }
}

void appendArmstrongText(const RankedRecord& input, const ArmstrongTable& table, std::string& out) {
  assert(table.complete && "only a complete table is written");
  appendCsvRecord(input.names, out);
  std::vector<std::string_view> cells(input.names.size());
  // One row more than there are generators: row 0 comes first, then one row per generator, so
  // three generators give rows 0 to 3.
  for (std::size_t row = 0; row <= table.generators.size(); ++row) {
    const std::string number = std::to_string(row);
    for (std::size_t a = 0; a < cells.size(); ++a) {
      const std::size_t cell = armstrongCell(table, row, static_cast<Rank>(a));
      // A cell is 0 or the row's own number, so two different rows agree exactly where both hold
      // 0. The cells view `number`, which is why the record has to be written before this
      // iteration ends.
      cells[a] = cell == 0 ? std::string_view("0") : std::string_view(number);
    }
    appendCsvRecord(cells, out);
  }
}

void appendCheckText(std::span<const RequirementAnswer> answers, std::string& out) {
  // One line per reason, each with its requirement, so that every failure can be found by name.
  for (const RequirementAnswer& a : answers) {
    for (const std::string& reason : a.reasons) {
      out += requirementName(a.requirement);
      // Unset is tested before the value is read: no value is "not decided", true "holds", false
      // "fails".
      out += !a.holds ? ": not decided: " : *a.holds ? ": holds: " : ": fails: ";
      out += reason;
      out += '\n';
    }
    if (!a.chase) continue;
    const RequirementAnswer::Chase& chase = *a.chase;
    out += "  chase: " + countText(chase.rows, "row", "rows") + ", " +
           countText(chase.columns, "column", "columns") + ", ";
    // A requirement can be settled without running the chase, and then there is no number of
    // applications to give.
    out += chase.ran ? countText(chase.applications, "rule application", "rule applications")
                     : "not run, the answer being settled without it";
    // In a table over the limit only the listing of the steps is left out; its size and the count
    // are still given.
    if (!chase.listed) {
      const std::string most = std::to_string(ChaseSteps::kMaxListed);
      out.append(" (steps are listed for tables of up to ")
          .append(most)
          .append(" rows and ")
          .append(most)
          .append(" columns)");
    }
    out += '\n';
    for (const RequirementAnswer::Chase::Application& step : chase.list) {
      // Rows are indexed from 0 and printed from 1: first = 0 and second = 2 give "rows 1 and 3".
      out += "  rows " + std::to_string(step.first + 1) + " and " +
             std::to_string(step.second + 1) + " agree on " + namesSetText(step.agree) +
             ": equate " + namesSetText(step.equated) + "\n";
    }
  }
}

void appendValidateText(const RankedRecord& input, const ValidateAnswer& answer, std::string& out) {
  const DependencyList& f = input.dependencies;
  out += std::to_string(answer.rows) + (answer.rows == 1 ? " row, " : " rows, ") +
         std::to_string(answer.columns) + (answer.columns == 1 ? " column, " : " columns, ") +
         std::to_string(f.size()) + (f.size() == 1 ? " dependency" : " dependencies") +
         (answer.empty == EmptyFields::kEqual ? "; an empty field equals an empty field\n"
                                              : "; an empty field equals nothing\n");
  // verdicts and over are both parallel to the input's dependencies, so index d has to mean the
  // same rule in all three.
  for (std::size_t d = 0; d < f.size(); ++d) {
    const RuleVerdict& v = answer.verdicts[d];
    out += "dependency " + std::to_string(d + 1) + ": " + namesText(input, f.lhs(d)) + "->" +
           namesText(input, f.rhs(d));
    if (v.holds) {
      out += ": holds\n";
      continue;
    }
    out +=
        ": fails: " + std::to_string(v.rowsInvolved) + " rows in left-side groups that disagree\n";
    // The values as CSV, so that a comma or a line feed inside one cannot shift the others.
    out += "  over: ";
    appendNamesText(answer.over[d], out);
    // The line numbers are printed as they come, without the 1 added to indexes. The two lines are
    // an example pair, and the count above covers all rows in the disagreeing groups.
    out += "\n  line " + std::to_string(v.firstLine) + ": ";
    appendCsvRow(v.firstValues, out);
    out += "\n  line " + std::to_string(v.secondLine) + ": ";
    appendCsvRow(v.secondValues, out);
    out += '\n';
  }
}

}  // namespace fdp

namespace fdp {
namespace {

// An overload for a rule with a set on each side; the one for CoverSteps::Rule takes a single name
// on the right.
std::string ruleText(const RankedRecord& input, std::span<const Rank> lhs,
                     std::span<const Rank> rhs) {
  return namesText(input, lhs) + "->" + namesText(input, rhs);
}

// The steps, each "dependency N: X->Y adds {Z}" under F, or "line N: X->A adds {A}" under the
// parts of a graded answer.
void appendSteps(const RankedRecord& input, const Derivation& derivation,
                 const DependencyGrade* parts, const GradeRun& run, std::string_view indent,
                 std::string& out) {
  // The callers have just written a line ending in a colon, so a derivation without steps still
  // needs a line below it.
  if (derivation.steps.empty()) {
    out += indent;
    out += "no dependency adds a name\n";
    return;
  }
  const DependencyList& rules = parts != nullptr ? parts->parts : input.dependencies;
  for (const Derivation::Step& step : derivation.steps) {
    out += indent;
    out += parts != nullptr ? "line " + std::to_string(run.lines[parts->itemOf[step.rule]])
                            : "dependency " + std::to_string(step.rule + 1);
    out += ": " + ruleText(input, rules.lhs(step.rule), rules.rhs(step.rule)) + " adds " +
           setText(input, step.adds) + "\n";
  }
}

void appendRows(const RankedRecord& input, const NotImplied& why, std::string_view satisfied,
                std::string& out) {
  out += "  two rows that satisfy " + std::string(satisfied) + " and break " +
         ruleText(input, why.lhs, why.rhs) + ":\n";
  // The rows are a counterexample: they satisfy what `satisfied` names, F or the answer, yet break
  // the rule, which proves that it does not follow. rowsCsv ends each row with a line feed, so
  // none is added here.
  out += rowsCsv(input, why.rows);
}

void appendSummary(const GradeSummary& summary, std::string& out) {
  out += "summary: " + std::to_string(summary.right) + " right, " + std::to_string(summary.wrong) +
         " wrong, " + std::to_string(summary.missing) + " missing\n";
  out += "score: " + scoreText(summary) + "\n";
  // An open grade is called "not decided" even if some items are already wrong; "wrong" is kept
  // for grades that were decided.
  out += std::string("verdict: ") +
         (summary.allRight() ? "right"
          : !summary.decided ? "not decided"
                             : "wrong") +
         "\n";
}

void appendClosureGrade(const RankedRecord& input, const GradeRun& run, std::string& out) {
  const ClosureGrade& g = run.closure;
  out += "closure of " + setText(input, run.start) + ", answer " +
         setText(input, run.sets.front()) + "\n";
  out += "right: " + listText(input, g.right) + "\n";
  // Results that fit on one line are written first, and the explanations of several lines follow.
  if (!g.wrongWitness) out += "wrong: none\n";
  if (g.missing.empty()) out += "missing: none\n";
  if (g.wrongWitness) {
    out += "wrong: " + namesText(input, g.wrong) + ": not in the closure, whose steps never add " +
           (g.wrong.size() == 1 ? "it" : "them") + ":\n";
    // A single derivation and a single pair of rows serve all wrong names together: these are the
    // steps of the true closure, and none of the wrong names turns up in them.
    appendSteps(input, g.steps, nullptr, run, "  ", out);
    appendRows(input, *g.wrongWitness, "F", out);
  }
  for (std::size_t m = 0; m < g.missing.size(); ++m) {
    const Rank name[] = {g.missing[m]};
    out += "missing: " + namesText(input, name);
    // whyMissing is parallel to `missing`. Without steps the name needs no dependency, because it
    // belongs to the start, and the answer failed to repeat it.
    if (g.whyMissing[m].steps.empty()) {
      out += ": in " + setText(input, run.start) + " itself\n";
      continue;
    }
    out += ": derived from " + setText(input, run.start) + ":\n";
    appendSteps(input, g.whyMissing[m], nullptr, run, "  ", out);
  }
}

void appendKeysGrade(const RankedRecord& input, const GradeRun& run, std::string& out) {
  const KeysGrade& g = run.keys;
  for (std::size_t k = 0; k < g.items.size(); ++k) {
    const KeyItem& item = g.items[k];
    out += "line " + std::to_string(run.lines[k]) + ": " + setText(input, run.sets[k]) + ": ";
    switch (item.verdict) {
      case KeyItem::Verdict::kKey:
        out += "right: a key\n";
        break;
      case KeyItem::Verdict::kRepeated:
        // `repeats` is the index of an earlier item, so it goes through run.lines to become the
        // line the reader sees in the answer.
        out += "wrong: repeats line " + std::to_string(run.lines[item.repeats]) + "\n";
        break;
      case KeyItem::Verdict::kNotSuperkey:
        // notSuperkey is dereferenced because this verdict comes with it. The closure shown falls
        // short of U, and the two rows make that concrete.
        out += "wrong: not a superkey: its closure is " +
               setText(input, item.notSuperkey->closure) + "\n";
        appendRows(input, *item.notSuperkey, "F", out);
        break;
      // The set does determine everything, so no rows could refute it; the smaller key inside and
      // its closure are the proof instead.
      case KeyItem::Verdict::kNotMinimal:
        out += "wrong: not minimal: " + setText(input, item.smallerKey) +
               " inside it is already a key: its closure is " +
               setText(input, item.smallerClosure) + "\n";
        break;
    }
  }
  const std::string budget = "the search for keys used up its work budget of " +
                             std::to_string(run.budget) + std::string(kRaiseBudget);
  if (g.missing.empty()) {
    // Finding nothing missing is conclusive only after a complete search. Otherwise a key not yet
    // found may be absent from the answer.
    out += g.complete ? "missing: none\n" : "missing: not decided: " + budget + "\n";
    return;
  }
  const std::size_t count = g.missing.size();
  // Only the first missing key is shown, with the number of all of them, which is again a lower
  // bound when the search was cut short.
  out += std::string("missing: ") + (g.complete ? "" : "at least ") + std::to_string(count) +
         (count == 1 ? " key" : " keys") + ", for instance " + setText(input, g.missing.front());
  out += g.complete ? "\n" : ": " + budget + "\n";
}

// `outside`: projection, per item the names outside the schema.
void appendDependencyGrade(const RankedRecord& input, const GradeRun& run, const DependencyGrade& g,
                           const std::vector<RankSet>* outside, std::string& out) {
  const DependencyList& answer = run.dependencies;
  for (std::size_t i = 0; i < g.items.size(); ++i) {
    const DependencyItem& item = g.items[i];
    // Without a schema to keep to, as for covers, every dependency counts as inside.
    const bool inside = outside == nullptr || (*outside)[i].empty();
    // item.right() does not look at the names outside, so both tests are needed: a dependency that
    // F implies is still wrong in a projection if it reaches beyond the schema.
    out += "line " + std::to_string(run.lines[i]) + ": " +
           ruleText(input, answer.lhs(i), answer.rhs(i)) +
           (item.right() && inside ? ": right\n" : ": wrong\n");
    if (!inside) {
      out += "  names outside the schema: " + namesText(input, (*outside)[i]) + "\n";
    }
    // The reasons from here on are tested one by one and not as alternatives, so an item can be
    // given several.
    if (item.notImplied) {
      out += "  F does not imply it: the closure of " + setText(input, item.notImplied->lhs) +
             " under F is " + setText(input, item.notImplied->closure) + "\n";
      appendRows(input, *item.notImplied, "F", out);
    }
    if (item.repeats) {
      out += "  it repeats line " + std::to_string(run.lines[*item.repeats]) + "\n";
    }
    if (item.sameLeftAs) {
      out += "  line " + std::to_string(run.lines[*item.sameLeftAs]) +
             " has the same left side: a canonical cover has each left side once\n";
    }
    if (item.severalOnRight) {
      out += "  " + std::to_string(answer.rhs(i).size()) +
             " names on the right: a minimal cover has one on each right side\n";
    }
    if (!item.trivial.empty()) {
      out += "  trivial: " + namesText(input, item.trivial) + " on both sides\n";
    }
    for (const DependencyItem::Extraneous& e : item.extraneous) {
      const Rank name[] = {e.name}, target[] = {e.target};
      // The left side without the name in question: for AB->C with B extraneous this is {A}, and
      // the steps below derive C from it.
      RankSet rest;
      for (Rank a : answer.lhs(i)) {
        if (a != e.name) rest.push_back(a);
      }
      out += "  " + namesText(input, name) + " is extraneous on the left: the closure of " +
             setText(input, rest) + " under the answer holds " + namesText(input, target) + ":\n";
      // Passing &g makes the steps name lines of the answer, because the derivation uses the
      // answer's rules and not those of F.
      appendSteps(input, e.why, &g, run, "    ", out);
    }
    for (const DependencyItem::Redundant& r : item.redundant) {
      const Rank target[] = {r.target};
      out += "  redundant: the other dependencies derive " + namesText(input, target) + " from " +
             setText(input, answer.lhs(i)) + ":\n";
      appendSteps(input, r.why, &g, run, "    ", out);
    }
  }
  // Without a decided projection there is no list of what the answer should imply, so an empty
  // g.missing means nothing here and the function has to return before it would print "none".
  if (outside != nullptr && !run.projection.decided) {
    out += "missing: not decided: " + projectionStopText(run.projection) +
           (run.projection.raising() ? std::string(kRaiseBudget) : std::string()) + "\n";
    return;
  }
  if (g.missing.empty()) out += "missing: none\n";
  for (const DependencyGrade::Missing& m : g.missing) {
    out += "missing: ";
    // For covers m.dependency is a position in F and is printed as such. For a projection the rule
    // need not be one of F's own, so only the rule is shown.
    out += outside != nullptr ? "" : "dependency " + std::to_string(m.dependency + 1) + " of F, ";
    out += ruleText(input, m.why.lhs, m.why.rhs);
    if (outside != nullptr) out += ", which holds in the schema";
    out += ": the answer does not imply it: the closure of " + setText(input, m.why.lhs) +
           " under the answer is " + setText(input, m.why.closure) + "\n";
    // Here the rows satisfy the answer and break the missing rule, the reverse of a wrong item,
    // whose rows satisfy F.
    appendRows(input, m.why, "the answer", out);
  }
}

// Why a schema meets its form, as the rule of that form.
std::string meetsText(NormalForm form) {
  switch (form) {
    case NormalForm::kFirst:
      return "every schema is";
    case NormalForm::kSecond:
      return "no name outside every key depends on a proper part of a key";
    case NormalForm::kThird:
      return "every nontrivial dependency inside it has a superkey on the left or its right side "
             "in a key";
    case NormalForm::kBoyceCodd:
      return "every nontrivial dependency inside it has a superkey on the left";
  }
  return {};
}

void appendFormsGrade(const RankedRecord& input, const GradeRun& run, std::string& out) {
  const FormsGrade& g = run.formsGrade;
  for (std::size_t i = 0; i < g.items.size(); ++i) {
    const FormItem& item = g.items[i];
    out += "line " + std::to_string(run.lines[i]) + ": ";
    // Answer lines and schemas are matched by position. A line beyond the last schema has no
    // analysis, so this case must leave the loop before run.analyses[i] is read.
    if (item.verdict == FormItem::Verdict::kExtra) {
      out += std::string(normalFormName(item.claim)) + ": wrong: the exercise has " +
             std::to_string(run.analyses.size()) +
             (run.analyses.size() == 1 ? " schema" : " schemas") + "\n";
      continue;
    }
    const SchemaAnalysis& schema = run.analyses[i];
    out += "schema " + std::to_string(i + 1) + " " + setText(input, schema.schema) + ": " +
           normalFormName(item.claim) + ": ";
    // With an undecided schema the known form is a lower bound, which can be enough to call a
    // claim too low.
    const std::string known = std::string(schema.decided ? "it is in " : "it is at least in ") +
                              normalFormName(item.known);
    switch (item.verdict) {
      case FormItem::Verdict::kRight:
        out += "right\n";
        break;
      case FormItem::Verdict::kTooLow:
        // Explains the form that was reached, not the one claimed: for a claim of 2NF on a schema
        // in BCNF it states the rule of BCNF.
        out += "wrong: too low: " + known + ": " + meetsText(item.known) + "\n";
        break;
      case FormItem::Verdict::kTooHigh:
        // The violation may be of a lower form than the one claimed; it refutes the claim all the
        // same, because each form includes those below it. This verdict comes with both the
        // violation and the rows, and both are dereferenced.
        out += "wrong: too high: " + known + ", not in " +
               std::string(normalFormName(item.violation->form)) + ": " +
               violationText(input, *item.violation) + "\n";
        appendRows(input, *item.notSuperkey, "F", out);
        break;
      case FormItem::Verdict::kNotDecided:
        out += "not decided: " + known + ": " + formStopText(schema) +
               (schema.raising() ? std::string(kRaiseBudget) : std::string()) + "\n";
        break;
      // Handled before the switch; the case stands here so that every enumerator is covered.
      case FormItem::Verdict::kExtra:
        break;
    }
  }
  if (g.missing.empty()) out += "missing: none\n";
  for (std::size_t s : g.missing) {
    out += "missing: schema " + std::to_string(s + 1) + " " +
           setText(input, run.analyses[s].schema) + ": no line gives its form\n";
  }
}

}  // namespace

std::string rowsCsv(const RankedRecord& input, const TwoRows& rows) {
  std::string text;
  appendCsvRow(input.names, text);
  text += '\n';
  for (const std::vector<char>* row : {&rows.first, &rows.second}) {
    for (std::size_t a = 0; a < row->size(); ++a) {
      if (a != 0) text += ',';
      // The cells are the numbers 0 and not 0 held in a char, not digit characters, so they are
      // compared with 0. A first row of 1, 1, 1 and a second of 1, 0, 0 agree on the first name
      // only.
      text += (*row)[a] != 0 ? '1' : '0';
    }
    text += '\n';
  }
  return text;
}

std::string scoreText(const GradeSummary& summary) {
  // Missing items count in the denominator: 2 right, 1 wrong and 1 missing give "2/4".
  const std::size_t items = summary.right + summary.wrong + summary.missing;
  char rounded[16];
  // snprintf writes at most the size of the buffer, its terminating null included, so a long
  // number would be cut rather than overrun it.
  std::snprintf(rounded, sizeof rounded, "%.3f", summary.score());
  return std::to_string(summary.right) + "/" + std::to_string(items) + " = " + rounded;
}

void appendGradeText(const RankedRecord& input, const GradeRun& run, std::string& out) {
  switch (run.kind) {
    case GradeKind::kClosure:
      appendClosureGrade(input, run, out);
      break;
    case GradeKind::kKeys:
      appendKeysGrade(input, run, out);
      break;
    case GradeKind::kCover:
    case GradeKind::kCanonicalCover:
    case GradeKind::kEquivalent:
      // The three kinds share one writer, and what differs shows in the items of the grade. The
      // null pointer says that there is no schema to stay inside.
      appendDependencyGrade(input, run, run.grade, nullptr, out);
      break;
    case GradeKind::kNormalForms:
      appendFormsGrade(input, run, out);
      break;
    case GradeKind::kDecomposition:
      out += run.uncovered.empty()
                 ? "covers U: right: every name of U is in a schema\n"
                 : "covers U: wrong: no schema holds " + namesText(input, run.uncovered) + "\n";
      appendCheckText(run.requirements, out);
      // A schema inside another is only mentioned, with both counted from 1. It is a note beside
      // the requirements, not a line with a verdict.
      for (const auto& [inner, outer] : run.inside) {
        out += "note: schema " + std::to_string(inner + 1) + " " + setText(input, run.sets[inner]) +
               " lies inside schema " + std::to_string(outer + 1) + " " +
               setText(input, run.sets[outer]) + "\n";
      }
      break;
    case GradeKind::kProjection:
      out += "dependencies in " + setText(input, run.start) + "\n";
      // The outside lists are parallel to the answer's items and switch the shared writer to its
      // wording for projections.
      appendDependencyGrade(input, run, run.projectionGrade.grade, &run.projectionGrade.outside,
                            out);
      break;
  }
  appendSummary(run.summary(), out);
}

}  // namespace fdp
