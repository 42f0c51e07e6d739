// One fddesign run over a record already read: the options checked, the command dispatched and
// its answer rendered. fddesign and the page both go through here, so that they accept the same
// options and write the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "app/common/sql_catalog.h"
#include "app/fddesign/design_commands.h"
#include "app/fddesign/exercise_sheet.h"
#include "model/decomposition.h"

namespace fdp {

enum class DesignCommand {
  kClosure,
  kKeys,
  kCover,
  kNormalForms,
  kSynthesize,
  kCheck,
  kGrade,
  kValidate,  // reads a table too: runValidate, in validate_run.h
  kArmstrong,
  kExercise,  // reads no input
  kDiscover,  // reads only a table: runDiscover, in discover_run.h
};

/// The command of that name as typed (`normal-forms`), or nothing.
std::optional<DesignCommand> designCommandNamed(std::string_view name);
/// Every command's name, comma-separated, for the messages.
inline constexpr std::string_view kDesignCommandNames =
    "closure, keys, cover, normal-forms, synthesize, check, grade, validate, armstrong, exercise, "
    "discover";

struct DesignRequest {
  DesignCommand command = DesignCommand::kKeys;
  std::string_view names;                    // closure: its start, as on a schema line
  std::optional<std::string_view> relation;  // U as on a schema line, instead of the input's names
  std::vector<Requirement> requirements;     // check
  bool boyceCodd = false;                    // synthesize: BCNF, else 3NF
  bool json = false;
  bool strict = false;  // a reader's warning stops the run
  // closure (always shown), cover, synthesize, check (lossless, by the chase alone): each step
  bool steps = false;
  std::uint64_t budget = kDefaultBudget;
  bool sql = false;                     // synthesize: CREATE TABLE statements
  const SqlCatalog* fromSql = nullptr;  // the tables and foreign keys, when the input was SQL
  // grade: the kind as typed, the answer's bytes and the name its messages call it by; `names`
  // is the set a closure answer closes.
  std::string_view gradeKind;
  std::string_view answer;
  std::string_view answerName = "answer";
  EmptyFields empty = EmptyFields::kEqual;  // validate, discover
  std::size_t threads = 0;                  // validate: checks run at once; 0 picks up to 4
  // exercise: the record is not read; the kind as typed, --seed, --size and --format as typed
  // (unset: 6 names, text) and the part of the text kept.
  std::string_view exerciseKind;
  std::string_view seed;
  std::optional<std::string_view> size;
  std::optional<std::string_view> format;
  ExercisePart part = ExercisePart::kBoth;
};

/// Parses a --budget value: a whole number from 1 up. Empty when it is one, else the message.
std::string parseBudget(std::string_view text, std::uint64_t& budget);
/// Parses a --require list, names in any case, repeats dropped. Empty when every item is known,
/// else the message naming the first that is not.
std::string parseRequirements(std::string_view text, std::vector<Requirement>& requirements);

struct DesignRun {
  enum class Outcome {
    kDone,              // the answer is in `out`
    kRequirementFails,  // check: the answer is in `out`, some requirement fails or is open;
                        // grade: some part of the answer is wrong or not decided
    kMisuse,            // nothing in `out`; `notes` says why
    kUndecided,         // beyond the budget (a synthesis, a table, a discovery), or an exercise
                        // no draw of its seed makes; `notes` says why, `out` what discover
                        // finished
  };
  Outcome outcome = Outcome::kDone;
  std::string out;    // standard output
  std::string notes;  // standard error after the reader's warnings, whole lines
  /// What the answer was worked out over (validate's tables), freed with the run unless a
  /// program about to exit leaves it to the exit.
  std::shared_ptr<const void> workings = nullptr;
};

/// Runs the request over the record that the reader built with these warnings.
DesignRun runDesign(const DesignRequest& request, const Decomposition& record,
                    std::span<const InputWarning> warnings);

/// The command's name as typed.
const char* designCommandName(DesignCommand command);
/// A run that stops before any answer, `message` its one line.
DesignRun designMisuse(std::string message);

/// fddesign's exit status for an outcome.
int exitStatusOf(DesignRun::Outcome outcome);

}  // namespace fdp
