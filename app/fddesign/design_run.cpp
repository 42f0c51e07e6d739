/*
 * Turns one request and a ranked copy of its record into standard output, notes and an outcome.
 * runDesign refuses options that do not fit the command, restates the record over a given relation
 * if there is one, and then switches on the command; in most cases an answer is worked out first
 * and then handed to a JSON or a text writer. Checks that can fail return a message that is empty
 * on success, and a nonempty one ends the run with a fresh DesignRun whose `out` is empty. Names
 * travel as string views, so the texts in the request have to outlive the run.
 */
#include "app/fddesign/design_run.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <functional>

#include "app/common/line_parser.h"
#include "app/common/report_text.h"
#include "app/fddesign/design_json.h"
#include "app/fddesign/design_sql.h"
#include "app/fddesign/design_text.h"
#include "app/fddesign/grade_answer.h"
#include "model/core/internal/word_table.h"
#include "model/design/cover.h"

namespace fdp {
namespace {

// Read in both directions: wordOf gives the word for messages and the JSON frame, valueOf finds
// the command for a typed word. kDesignCommandNames in the header spells the same words a second
// time, so a new command goes into both.
constexpr Word<DesignCommand> kCommandWords[] = {
    {DesignCommand::kClosure, "closure"},       {DesignCommand::kKeys, "keys"},
    {DesignCommand::kCover, "cover"},           {DesignCommand::kNormalForms, "normal-forms"},
    {DesignCommand::kSynthesize, "synthesize"}, {DesignCommand::kCheck, "check"},
    {DesignCommand::kGrade, "grade"},           {DesignCommand::kValidate, "validate"},
    {DesignCommand::kArmstrong, "armstrong"},   {DesignCommand::kExercise, "exercise"},
    {DesignCommand::kDiscover, "discover"}};

// Names as on a schema line, in name order without repeats, viewing `text`.
std::vector<std::string_view> sortedNames(std::string_view text) {
  std::vector<std::string_view> names;
  LineParser().splitNames(text, names);
  // std::unique drops only neighbours that are equal, so the sort has to come first. The callers'
  // std::set_difference and std::lower_bound calls depend on the same order.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string joined(std::span<const std::string_view> names) {
  std::string text;
  appendNamesText(names, text);
  return text;
}

// Makes the relation U: its names, numbered in name order, with the record's schemas and
// dependencies renumbered. Empty when the record uses no other name, else the message.
std::string stateRelation(std::string_view text, RankedRecord& ranked) {
  std::vector<std::string_view> relation = sortedNames(text);
  std::vector<std::string_view> outside;
  // Both ranges must be sorted for this. With input names A, B, D and the relation A, B, C, only D
  // is left over. The check comes before any change to `ranked`, so a refusal leaves the record as
  // it was.
  std::set_difference(ranked.names.begin(), ranked.names.end(), relation.begin(), relation.end(),
                      std::back_inserter(outside));
  if (!outside.empty()) {
    return "--relation: names in the input but not in the relation: " + joined(outside);
  }
  // Both lists are in name order, so the new numbering keeps every set ascending.
  std::vector<Rank> rankOf(ranked.names.size());
  // With input names A, C and the relation A, B, C, rankOf becomes {0, 2}, and a schema {0, 1}
  // turns into {0, 2}. A name that only the relation has gets a rank that no schema or dependency
  // uses.
  for (std::size_t r = 0; r < ranked.names.size(); ++r) {
    const auto at = std::lower_bound(relation.begin(), relation.end(), ranked.names[r]);
    assert(at != relation.end() && *at == ranked.names[r] && "checked above");
    rankOf[r] = static_cast<Rank>(at - relation.begin());
  }
  for (RankSet& schema : ranked.schemas) {
    for (Rank& r : schema) r = rankOf[r];
  }
  // The renumbered list is built beside the old one, which is still being read. Dependencies keep
  // their order, so the numbers printed for them stay those of the input.
  DependencyList dependencies;
  RankSet lhs, rhs;
  for (std::size_t d = 0; d < ranked.dependencies.size(); ++d) {
    lhs.clear();
    rhs.clear();
    for (Rank r : ranked.dependencies.lhs(d)) lhs.push_back(rankOf[r]);
    for (Rank r : ranked.dependencies.rhs(d)) rhs.push_back(rankOf[r]);
    dependencies.add(lhs, rhs);
  }
  ranked.dependencies = std::move(dependencies);
  // From here on the names view `text`, which therefore has to live as long as `ranked`.
  ranked.names = std::move(relation);
  return {};
}

// Closure is on the list although its text shows the steps without being asked, so that --steps is
// accepted there. The message in runDesign repeats these four names and has to agree.
bool hasSteps(DesignCommand command) {
  return command == DesignCommand::kClosure || command == DesignCommand::kCover ||
         command == DesignCommand::kSynthesize || command == DesignCommand::kCheck;
}

// Adds the final line feed itself, so the message comes without one at its end; it may hold
// earlier complete lines, as a grade's warnings do.
DesignRun misuse(std::string message) {
  return {DesignRun::Outcome::kMisuse, {}, std::move(message) + "\n"};
}

// Options are checked in the order the usage names them.
DesignRun exerciseRun(const DesignRequest& request, const JsonFrame& frame,
                      const RankedRecord& none) {
  const std::optional<ExerciseKind> kind = exerciseKindNamed(request.exerciseKind);
  if (!kind) {
    return misuse("unknown kind \"" + std::string(request.exerciseKind) +
                  "\" (known: " + std::string(kExerciseKindNames) + ")");
  }
  std::uint64_t seed = 0;
  std::size_t size = kDefaultExerciseNames;
  ExerciseFormat format = ExerciseFormat::kText;
  // Each check after this one runs only while `message` is empty, so the first failing option is
  // the one reported. The seed is parsed even when it was left empty, whereas size and format keep
  // their defaults when unset.
  std::string message = parseExerciseSeed(request.seed, seed);
  if (message.empty() && request.size) message = parseExerciseSize(*request.size, size);
  if (message.empty() && request.format) message = parseExerciseFormat(*request.format, format);
  if (message.empty() && request.part == ExercisePart::kStart && kind != ExerciseKind::kClosure) {
    message = "--start-only: only a closure exercise has a start";
  }
  // Of the three writers below only appendExerciseText receives request.part, so with any other
  // format the choice of a part would be lost silently.
  if (message.empty() && request.part != ExercisePart::kBoth &&
      (format != ExerciseFormat::kText || request.json)) {
    message = "--exercise-only, --solution-only and --start-only keep a part of the text format";
  }
  if (message.empty() && format != ExerciseFormat::kText && request.json) {
    message = "--json writes the exercise as one document; it takes no --format";
  }
  if (!message.empty()) return misuse(std::move(message));
  const std::optional<ExerciseSheet> sheet = exerciseSheet(*kind, size, seed);
  // The options were valid here, but this kind, size and seed gave no sheet, so the outcome is
  // kUndecided rather than kMisuse.
  if (!sheet) return {DesignRun::Outcome::kUndecided, {}, noExerciseText(*kind, size, seed) + "\n"};
  DesignRun run;
  if (request.json) {
    appendExerciseJson(frame, none, *sheet, seed, run.out);
  } else if (format == ExerciseFormat::kText) {
    appendExerciseText(*sheet, request.part, run.out);
  } else {
    appendExerciseSheet(*sheet, format, seed, run.out);
  }
  return run;
}

}  // namespace

const char* designCommandName(DesignCommand command) { return wordOf(kCommandWords, command); }

DesignRun designMisuse(std::string message) { return misuse(std::move(message)); }

// Words are compared with plain equality, so case counts: "Keys" names no command.
std::optional<DesignCommand> designCommandNamed(std::string_view name) {
  return valueOf(kCommandWords, name, std::equal_to<std::string_view>());
}

std::string parseBudget(std::string_view text, std::uint64_t& budget) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // std::from_chars accepts no leading space or plus sign, no minus sign for an unsigned type, and
  // reports overflow through `error`. It stops at the first character that is no digit, so "12x"
  // is caught by `end` falling short of the text's end. `budget` is written only after all tests
  // pass.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    return "--budget " + std::string(text) +
           ": a budget is a whole number of work steps from 1 to " + std::to_string(UINT64_MAX);
  }
  budget = value;
  return {};
}

std::string parseRequirements(std::string_view text, std::vector<Requirement>& requirements) {
  requirements.clear();
  std::vector<std::string_view> items;
  LineParser().splitNames(text, items);
  for (std::string_view item : items) {
    const std::optional<Requirement> r = requirementNamed(item);
    if (!r) {
      return "--require: unknown requirement \"" + std::string(item) +
             "\" (known: preserving, lossless, 2nf, 3nf, bcnf)";
    }
    // Items bcnf, 3nf, bcnf leave {bcnf, 3nf}: the first occurrence keeps its place. After a
    // message the list holds the items before the unknown one, so it counts only when the message
    // is empty.
    if (std::find(requirements.begin(), requirements.end(), *r) == requirements.end()) {
      requirements.push_back(*r);
    }
  }
  return {};
}

int exitStatusOf(DesignRun::Outcome outcome) {
  switch (outcome) {
    case DesignRun::Outcome::kDone:
      return 0;
    case DesignRun::Outcome::kRequirementFails:
      return 1;
    case DesignRun::Outcome::kMisuse:
    case DesignRun::Outcome::kUndecided:
      return 2;
  }
  // Reached only by a value outside the enumerators. As the switch has no default, a compiler can
  // warn about an outcome added without a status.
  return 2;
}

DesignRun runDesign(const DesignRequest& request, const Decomposition& record,
                    std::span<const InputWarning> warnings) {
  // Covers the warnings of the input alone. A graded answer has warnings of its own, known only
  // once it is read, and the grade case tests those separately.
  if (request.strict && !warnings.empty()) return misuse(std::string(kStrictStop));
  if (request.steps && !hasSteps(request.command)) {
    return misuse(std::string("--steps: ") + wordOf(kCommandWords, request.command) +
                  " has no steps (closure, cover, synthesize and check have)");
  }
  RankedRecord ranked = rankRecord(record);
  // This must precede every answer, since they take ranked.names as U. A name that only the
  // relation has stands in no dependency and so belongs to every key: with A->B, U = {A, B} has
  // the key {A}, but U = {A, B, C} has {A, C}.
  if (request.relation) {
    std::string message = stateRelation(*request.relation, ranked);
    if (!message.empty()) return misuse(std::move(message));
  }
  const JsonFrame frame{wordOf(kCommandWords, request.command), warnings, request.fromSql};
  DesignRun run;
  std::string& out = run.out;
  switch (request.command) {
    case DesignCommand::kClosure: {
      const std::vector<std::string_view> start = sortedNames(request.names);
      std::vector<std::string_view> unknown;
      std::set_difference(start.begin(), start.end(), ranked.names.begin(), ranked.names.end(),
                          std::back_inserter(unknown));
      // A start name outside U is only warned about. It stays in `start`, which is passed on as
      // names because such a name has no rank.
      if (!unknown.empty()) run.notes = "warning: not in U: " + joined(unknown) + "\n";
      const ClosureAnswer answer = closureAnswer(ranked, start);
      if (request.json) {
        appendClosureJson(frame, ranked, start, answer, out);
      } else {
        appendClosureText(ranked, start, answer, out);
      }
      break;
    }
    case DesignCommand::kKeys: {
      // A search cut short by the budget still ends as kDone; appendKeysText then words the list
      // as "at least" so many keys.
      const KeysAnswer answer = keysAnswer(ranked, request.budget);
      if (request.json) {
        appendKeysJson(frame, ranked, answer, out);
      } else {
        appendKeysText(ranked, answer, out);
      }
      break;
    }
    case DesignCommand::kCover: {
      const CoverAnswer answer = coverAnswer(ranked, request.steps);
      if (request.json) {
        appendCoverJson(frame, ranked, answer, out);
      } else {
        appendCoverText(ranked, answer, out);
      }
      break;
    }
    case DesignCommand::kNormalForms: {
      const std::vector<SchemaAnalysis> schemas = normalFormsAnswer(ranked, request.budget);
      if (request.json) {
        appendNormalFormsJson(frame, ranked, schemas, out);
      } else {
        appendNormalFormsText(ranked, schemas, out);
      }
      break;
    }
    case DesignCommand::kSynthesize: {
      const SynthesisAnswer answer =
          synthesisAnswer(record, ranked, request.boyceCodd, request.budget, request.steps);
      // Unlike a partial list of keys, an undecided synthesis is not rendered at all: the reason
      // goes to the notes and `out` stays empty.
      if (!answer.synthesis.decided) {
        return {DesignRun::Outcome::kUndecided,
                {},
                "not decided: " + synthesisUndecidedText(ranked, answer.synthesis, request.budget) +
                    "\n"};
      }
      if (request.json) {
        appendSynthesisJson(frame, ranked, answer, out);
      } else {
        if (request.sql) {
          // A refusal comes before appendSchemasSql touches `out` or the notes, so nothing half
          // written is lost by returning a new run.
          std::string refusal =
              appendSchemasSql(ranked, answer.synthesis.schemas, request.budget, out, run.notes);
          if (!refusal.empty()) return misuse(std::move(refusal));
        } else {
          // `out` gets schemas and dependencies in the input's own format and nothing else; how
          // they came about and what was lost goes to the notes.
          appendInputText(answer.record, out);
        }
        // The steps show each split, with the closure behind it.
        if (request.steps) {
          appendSynthesisStepsText(ranked, answer, run.notes);
        } else {
          SplitLines lines(ranked, answer.synthesis.splits);
          while (lines.next()) {
            run.notes += lines.text();
            run.notes += '\n';
          }
        }
        // The lost dependencies are indexes into answer.record, which is why it supplies their
        // text and not `ranked`.
        appendLostText(answer.record, answer.lost, run.notes);
      }
      break;
    }
    case DesignCommand::kCheck: {
      // A precondition on the caller: with an empty list the loop below would find nothing failing
      // and the outcome would stay kDone.
      assert(!request.requirements.empty() && "check needs a requirement");
      const std::vector<RequirementAnswer> answers =
          checkAnswer(record, ranked, request.requirements, request.budget,
                      request.relation.has_value(), request.steps);
      for (const RequirementAnswer& a : answers) {
        // `holds` has three states, and unset means not decided. value_or(false) counts that as
        // failing, so kDone means that every requirement was shown to hold.
        if (!a.holds.value_or(false)) run.outcome = DesignRun::Outcome::kRequirementFails;
      }
      if (request.json) {
        appendCheckJson(frame, ranked, answers, out);
      } else {
        appendCheckText(answers, out);
      }
      break;
    }
    case DesignCommand::kGrade: {
      // The dereference of gradeKindNamed below relies on this message being nonempty for every
      // kind that has no enumerator.
      std::string message = gradeKindMessage(request.gradeKind);
      GradeRun graded;
      if (message.empty()) {
        message =
            gradeAnswer(ranked, *gradeKindNamed(request.gradeKind), request.names, request.answer,
                        request.answerName, request.budget, request.requirements, graded);
      }
      // The answer's notes name its file, and come before any message about it.
      std::string answerNotes;
      for (const InputWarning& warning : graded.warnings) {
        answerNotes += "warning: " + std::string(request.answerName) + ": line " +
                       std::to_string(warning.line) + ": " + warning.message + "\n";
      }
      if (!message.empty()) return misuse(answerNotes + message);
      if (request.strict && !graded.warnings.empty()) {
        return {DesignRun::Outcome::kMisuse, {}, answerNotes + std::string(kStrictStop) + "\n"};
      }
      run.notes = std::move(answerNotes);
      if (!graded.summary().allRight()) run.outcome = DesignRun::Outcome::kRequirementFails;
      if (request.json) {
        appendGradeJson(frame, ranked, graded, out);
      } else {
        appendGradeText(ranked, graded, out);
      }
      break;
    }
    case DesignCommand::kValidate:
      return misuse("validate reads a table besides the input; run it through runValidate");
    case DesignCommand::kArmstrong: {
      const ArmstrongAnswer answer = armstrongAnswer(ranked, request.budget);
      // appendArmstrongText asserts a complete table, so one cut short has to leave here, before
      // either writer is called.
      if (!answer.table.complete) {
        return {DesignRun::Outcome::kUndecided,
                {},
                "not decided: " + armstrongUndecidedText(ranked, answer) + "\n"};
      }
      if (request.json) {
        appendArmstrongJson(frame, ranked, answer.table, out);
      } else {
        appendArmstrongText(ranked, answer.table, out);
      }
      break;
    }
    case DesignCommand::kExercise:
      return exerciseRun(request, frame, ranked);
    case DesignCommand::kDiscover:
      return misuse("discover reads a table instead of an input; run it through runDiscover");
  }
  return run;
}

}  // namespace fdp
