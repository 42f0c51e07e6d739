// fddesign COMMAND [--json] [--budget N] [--relation NAMES] [--strict] INFILE ...: the rest of the
// design workflow over an fdpreserv input: closures, keys, covers, normal forms, synthesis,
// grading, of a decomposition (check) and of an answer to one of those questions (grade),
// checking the dependencies against a table's rows (validate) and finding them in a table
// (discover), Armstrong tables; and `fddesign exercise KIND --seed N`, which reads no input and
// draws an exercise with its solution.
//
// Exit statuses:
//   0  the answer was written (check: every requirement holds; grade: the whole answer is right)
//   1  check: some requirement fails or is not decided; grade: some part is wrong or not decided;
//      validate: some dependency fails
//   2  misuse, the input cannot be opened or read, the output cannot be written, memory ran
//      out, a BCNF synthesis, an Armstrong table or a discovery that its budget cannot finish
//      (discover writes the right sides it finished), an exercise that no draw of its seed makes,
//      or --strict and a reader's warning; one line on standard error
//      (after the warnings)
// --help (also after a command) and --version write to standard output and exit with 0.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "app/common/line_reader.h"
#include "app/common/output_file.h"
#include "app/common/process_boundary.h"
#include "app/common/sql_catalog.h"
#include "app/fddesign/design_run.h"
#include "app/fddesign/discover_run.h"
#include "app/fddesign/grade_answer.h"
#include "app/fddesign/validate_run.h"
#include "model/decomposition.h"

namespace {

// Status 1 is not listed because it comes only from exitStatusOf, by way of run.
constexpr int kSuccess = 0;
constexpr int kFailure = 2;

constexpr std::string_view kUsage = "usage: fddesign COMMAND [--json] [--budget N] infile.txt ...";

// The options as typed; their values are checked after parsing, with messages that name them.
struct Options {
  std::string command;
  std::string path;
  std::string names;  // closure
  bool json = false;
  std::optional<std::string> budget;
  std::optional<std::string> relation;
  bool strict = false;
  bool steps = false;  // closure, cover, synthesize, check
  bool third = false;  // synthesize
  bool boyceCodd = false;
  std::string require;                 // check
  std::optional<std::string> fromSql;  // instead of INFILE
  bool sql = false;                    // synthesize: CREATE TABLE statements
  std::string kind;                    // grade
  std::string answerPath;
  std::optional<std::string> gradeNames;
  std::optional<std::string> gradeRequire;  // grade decomposition
  std::string table;                        // validate
  bool nullDistinct = false;
  std::string exerciseKind;  // exercise
  std::string seed;
  std::optional<std::string> size;
  std::optional<std::string> format;
  bool exerciseOnly = false;
  bool solutionOnly = false;
  bool startOnly = false;
};

// The result is returned directly as the exit status by print, run and main.
int fail(std::string_view message, std::string_view path = {}) {
  return fdp::failWith(kFailure, message, path);
}

int print(std::string_view text) {
  fdp::OutputFile output(STDOUT_FILENO);
  // The text is only placed in the buffer here; close reports whether it was written, so success
  // is decided there.
  output.buffer() = text;
  return output.close() ? kSuccess : fail("cannot write standard output");
}

std::string usageOf(std::string_view command) {
  if (command == "closure") return "usage: fddesign closure [--json] infile.txt names";
  if (command == "synthesize") {
    return "usage: fddesign synthesize --3nf|--bcnf [--json] [--budget N] infile.txt";
  }
  if (command == "check") {
    return "usage: fddesign check --require preserving,lossless,2nf,3nf,bcnf [--json] "
           "[--budget N] infile.txt";
  }
  if (command == "grade") {
    return "usage: fddesign grade closure|keys|cover|canonical-cover|equivalent|normal-forms|"
           "projection|decomposition [--require LIST] [--json] [--budget N] exercise.txt "
           "answer.txt [names]";
  }
  if (command == "validate") {
    return "usage: fddesign validate [--json] [--null-distinct] table.csv infile.txt";
  }
  if (command == "exercise") {
    return "usage: fddesign exercise KIND --seed N [--size S] [--format text|markdown|latex] "
           "[--json] [--exercise-only|--solution-only|--start-only]";
  }
  if (command == "discover") {
    return "usage: fddesign discover [--json] [--null-distinct] [--budget N] table.csv";
  }
  if (command.empty()) return std::string(kUsage);
  return "usage: fddesign " + std::string(command) + " [--json] [--budget N] infile.txt";
}

// A word the parser could not place is named; anything else missing or malformed gets the usage.
std::string misuse(const CLI::App& app) {
  // Lists the subcommands met while parsing, so it is empty when the command word is missing or
  // unknown.
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const std::string command = chosen.empty() ? "" : chosen.front()->get_name();
  // A leftover word may be held by the app or by the chosen subcommand, so both are gathered, the
  // app's first. Only the first word is reported.
  std::vector<std::string> extras = app.remaining();
  for (const CLI::App* sub : chosen) {
    const std::vector<std::string> more = sub->remaining();
    extras.insert(extras.end(), more.begin(), more.end());
  }
  if (extras.empty()) return usageOf(command);
  const std::string& word = extras.front();
  // A lone "-" counts as an argument, not as an option. For keys --foo in.txt the message names
  // --foo and adds the usage of keys.
  if (word.size() > 1 && word.front() == '-') {
    return "unknown option \"" + word + "\"; " + usageOf(command);
  }
  // Without a command, the stray word stands where the command should be, so the known names help
  // more than a usage line.
  if (command.empty()) {
    return "unknown command \"" + word + "\"; the commands are " +
           std::string(fdp::kDesignCommandNames);
  }
  return "unexpected argument \"" + word + "\"; " + usageOf(command);
}

// Writes a run's notes and answer; the status is the outcome's. A run stopped before any answer
// writes none; one stopped by its budget writes what it finished, when it has any.
int finish(const fdp::DesignRun& answer) {
  fdp::writeError(answer.notes);
  const int status = fdp::exitStatusOf(answer.outcome);
  if (answer.outcome == fdp::DesignRun::Outcome::kMisuse ||
      (answer.outcome == fdp::DesignRun::Outcome::kUndecided && answer.out.empty())) {
    return status;
  }
  fdp::OutputFile output(STDOUT_FILENO);
  output.buffer() = answer.out;
  if (!output.close()) return fail("cannot write standard output");
  return status;
}

// The answer over a record already read; validate also reads its table.
int writeAnswer(const fdp::DesignRequest& request, const fdp::Decomposition& record,
                std::span<const fdp::InputWarning> warnings, const Options& options) {
  if (request.command != fdp::DesignCommand::kValidate) {
    return finish(fdp::runDesign(request, record, warnings));
  }
  int error = 0;
  const std::optional<fdp::InputFile> table = fdp::InputFile::open(options.table.c_str(), &error);
  if (!table) {
    return fail("cannot open this file: ", options.table + ": " + fdp::openFailure(error));
  }
  fdp::CsvTableReader rows(fdp::LineReader::descriptorSource(table->fd()));
  fdp::DesignRun run = fdp::runValidate(request, record, warnings, rows, options.table);
  const int status = finish(run);
  // The process ends next: its exit gives back the tables at once, where freeing them here
  // would unmap them one by one. Held from a static, so that leak checkers see them reachable.
  static auto* const leftToExit = new std::shared_ptr<const void>();
  *leftToExit = std::move(run.workings);
  return status;
}

// The bytes of a whole file, line by line as the reader sees them; else the message.
std::optional<std::string> readWhole(const std::string& path, std::string& message) {
  int error = 0;
  const std::optional<fdp::InputFile> file = fdp::InputFile::open(path.c_str(), &error);
  if (!file) {
    message = "cannot open this file: " + path + ": " + fdp::openFailure(error);
    return std::nullopt;
  }
  fdp::LineReader reader = fdp::LineReader::fromDescriptor(file->fd());
  std::string text;
  text.reserve(file->sizeHint());
  for (std::string_view line; reader.next(line);) {
    text += line;
    text += '\n';
  }
  if (reader.failed()) {
    message = "cannot read this file: " + path;
    return std::nullopt;
  }
  return text;
}

// --from-sql: the tables of an SQL text instead of INFILE. Its foreign keys are notes on standard
// error, or under "foreign_keys" in JSON.
int answerFromSql(fdp::DesignRequest& request, const Options& options) {
  const std::string& path = *options.fromSql;
  std::string failure;
  const std::optional<std::string> text = readWhole(path, failure);
  if (!text) return fail(failure);
  fdp::SqlCatalog catalog;
  const std::string message = fdp::readSqlCatalog(*text, catalog);
  if (!message.empty()) return fail("cannot read this SQL: ", path + ": " + message);
  request.fromSql = &catalog;
  if (!request.json) fdp::writeError(fdp::foreignKeyNotes(catalog.foreignKeys));
  return writeAnswer(request, catalog.record, {}, options);
}

int run(const Options& options) {
  fdp::DesignRequest request;
  const std::optional<fdp::DesignCommand> command = fdp::designCommandNamed(options.command);
  assert(command && "every subcommand is a command of the dispatch");
  request.command = *command;
  request.names = options.names;
  request.json = options.json;
  request.strict = options.strict;
  request.steps = options.steps;
  if (options.relation) request.relation = *options.relation;
  if (options.budget) {
    const std::string message = fdp::parseBudget(*options.budget, request.budget);
    if (!message.empty()) return fail(message);
  } else if (request.command == fdp::DesignCommand::kDiscover) {
    request.budget = UINT64_MAX;  // exact unless asked otherwise
  }
  // A table's columns are its names and every row is read, so these would be silently ignored.
  if (request.command == fdp::DesignCommand::kValidate && (options.relation || options.budget)) {
    return fail(std::string(options.relation ? "--relation" : "--budget") +
                ": validate reads every row and takes its names from the table; " +
                usageOf("validate"));
  }
  if (request.command == fdp::DesignCommand::kDiscover && options.relation) {
    return fail("--relation: discover takes its names from the table's header; " +
                usageOf("discover"));
  }
  if (request.command == fdp::DesignCommand::kCheck) {
    const std::string message = fdp::parseRequirements(options.require, request.requirements);
    if (!message.empty()) return fail(message);
  }
  if (request.command == fdp::DesignCommand::kSynthesize && options.third == options.boyceCodd) {
    return fail(usageOf("synthesize"));
  }
  request.boyceCodd = options.boyceCodd;
  if (options.nullDistinct) request.empty = fdp::EmptyFields::kDistinct;
  if (request.command == fdp::DesignCommand::kGrade) {
    const std::string message = fdp::gradeKindMessage(options.kind);
    if (!message.empty()) return fail(message);
    const bool takesNames = fdp::gradeKindTakesNames(*fdp::gradeKindNamed(options.kind));
    if (takesNames && !options.gradeNames) return fail(usageOf("grade"));
    if (!takesNames && options.gradeNames) {
      return fail("unexpected argument \"" + *options.gradeNames + "\"; " + usageOf("grade"));
    }
    const bool decomposition = options.kind == "decomposition";
    if (decomposition != options.gradeRequire.has_value()) {
      return fail(decomposition ? usageOf("grade")
                                : "--require is for decomposition only; " + usageOf("grade"));
    }
    if (decomposition) {
      const std::string bad = fdp::parseRequirements(*options.gradeRequire, request.requirements);
      if (!bad.empty()) return fail(bad);
    }
    request.gradeKind = options.kind;
    if (options.gradeNames) request.names = *options.gradeNames;
  }
  if (request.command == fdp::DesignCommand::kExercise) {
    if (options.exerciseOnly + options.solutionOnly + options.startOnly > 1) {
      return fail(usageOf("exercise"));
    }
    request.exerciseKind = options.exerciseKind;
    request.seed = options.seed;
    if (options.size) request.size = *options.size;
    if (options.format) request.format = *options.format;
    if (options.exerciseOnly) request.part = fdp::ExercisePart::kExercise;
    if (options.solutionOnly) request.part = fdp::ExercisePart::kSolution;
    if (options.startOnly) request.part = fdp::ExercisePart::kStart;
    // It reads no input.
    const fdp::DesignRun answer = fdp::runDesign(request, fdp::Decomposition(), {});
    fdp::writeError(answer.notes);
    if (answer.outcome != fdp::DesignRun::Outcome::kDone) return fdp::exitStatusOf(answer.outcome);
    return print(answer.out);
  }
  request.sql = options.sql;
  if (options.sql && options.json) return fail("--sql and --json: give one of them");
  if (options.fromSql) return answerFromSql(request, options);

  int error = 0;
  if (request.command == fdp::DesignCommand::kDiscover) {
    const std::optional<fdp::InputFile> table = fdp::InputFile::open(options.table.c_str(), &error);
    if (!table) {
      return fail("cannot open this file: ", options.table + ": " + fdp::openFailure(error));
    }
    fdp::CsvTableReader rows(fdp::LineReader::descriptorSource(table->fd()));
    return finish(fdp::runDiscover(request, rows, options.table));
  }
  const std::optional<fdp::InputFile> input = fdp::InputFile::open(options.path.c_str(), &error);
  if (!input) return fail("cannot open this file: ", options.path + ": " + fdp::openFailure(error));
  fdp::LineReader reader = fdp::LineReader::fromDescriptor(input->fd());
  fdp::Decomposition record;
  record.reserveForInput(input->sizeHint());
  std::vector<fdp::InputWarning> warnings;
  if (!fdp::readInput(reader, record, &warnings)) {
    return fail("cannot read this file: ", options.path);
  }
  std::optional<std::string> answerText;
  if (request.command == fdp::DesignCommand::kGrade) {
    std::string failure;
    answerText = readWhole(options.answerPath, failure);
    if (!answerText) return fail(failure);
    request.answer = *answerText;
    request.answerName = options.answerPath;
  }
  // Before the answer, which may take long.
  fdp::writeError(fdp::warningText(warnings));
  return writeAnswer(request, record, warnings, options);
}

// The options and subcommands, each with its help line.
void describe(CLI::App& app, Options& options) {
  app.set_version_flag("--version", std::string("fddesign ") + FDDESIGN_VERSION);
  app.add_flag("--json", options.json, "write one JSON document instead of text");
  app.add_option("--budget", options.budget,
                 "work a search may spend before it says 'not decided' (default " +
                     std::to_string(fdp::kDefaultBudget) + ")")
      ->type_name("UINT");
  app.add_option("--relation", options.relation,
                 "U as on a schema line; check fails when a schema misses one of its names")
      ->type_name("NAMES");
  app.add_flag("--strict", options.strict, "a warning about the input fails the run (status 2)");
  app.fallthrough();
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done, 1 check found a requirement that fails or is not decided, grade\n"
      "found a part of the answer wrong or not decided, or validate a dependency that fails,\n"
      "2 misuse, a file error, or a BCNF synthesis, an Armstrong table or a discovery beyond its\n"
      "budget.");

  CLI::App* closure = app.add_subcommand(
      "closure", "the closure of NAMES under F and the dependencies that fired, in order");
  closure->add_option("INFILE", options.path, "the input file")->required();
  closure->add_option("NAMES", options.names, "names as on a schema line: A,B")->required();
  CLI::App* keys = app.add_subcommand(
      "keys", "every candidate key of U, the prime names, the names in every key and in none");
  CLI::App* cover = app.add_subcommand(
      "cover", "a minimal cover of F and its canonical form (equal left sides merged)");
  CLI::App* forms = app.add_subcommand(
      "normal-forms",
      "per schema: the dependencies inside it, its keys, its normal form and a violation per "
      "form it fails");
  CLI::App* synthesize = app.add_subcommand(
      "synthesize",
      "a 3NF or BCNF decomposition of U, written in the input format on standard output");
  synthesize->add_flag("--3nf", options.third,
                       "lossless and dependency-preserving, every schema in 3NF");
  synthesize->add_flag("--bcnf", options.boyceCodd,
                       "lossless, every schema in BCNF; each split and each lost dependency on "
                       "standard error");
  CLI::App* check = app.add_subcommand(
      "check", "grades the input's decomposition: one line per requirement, holds or fails");
  check
      ->add_option("--require", options.require,
                   "a comma-separated list of preserving, lossless, 2nf, 3nf, bcnf (any case)")
      ->required();
  CLI::App* armstrong = app.add_subcommand(
      "armstrong",
      "a table (CSV) in which exactly the dependencies that F implies hold: a base row and one "
      "row per generator of F's closed sets");
  for (CLI::App* command : {keys, cover, forms, synthesize, check, armstrong}) {
    command->add_option("INFILE", options.path, "the input file")->required();
  }
  CLI::App* grade = app.add_subcommand(
      "grade",
      "grades an answer to the exercise by meaning: per item right or wrong and why, a score");
  grade
      ->add_option("KIND", options.kind, std::string("one of ") + std::string(fdp::kGradeKindNames))
      ->required();
  grade->add_option("EXERCISE", options.path, "the exercise, an input file")->required();
  grade->add_option("ANSWER", options.answerPath, "the answer, in the input file's syntax")
      ->required();
  grade->add_option("NAMES", options.gradeNames,
                    "closure: the set closed; projection: the schema; as on a schema line");
  grade->add_option("--require", options.gradeRequire,
                    "decomposition: what the schemas must meet, as for check");
  CLI::App* validate = app.add_subcommand(
      "validate",
      "whether each dependency of INFILE holds in the rows of a CSV table whose header names "
      "the columns");
  validate->add_option("TABLE", options.table, "the table: CSV with a header row")->required();
  validate->add_option("INFILE", options.path, "the input file (its dependencies)")->required();
  validate->add_flag("--null-distinct", options.nullDistinct,
                     "an empty field equals nothing, not even another empty field (by default "
                     "empty fields equal each other)");
  validate->add_flag("--json", options.json, "write one JSON document instead of text");
  validate->add_flag("--strict", options.strict, "a warning about the input fails the run");
  CLI::App* exercise = app.add_subcommand(
      "exercise",
      "a seeded exercise with its solution: the input file, '--- solution', the answer file");
  exercise
      ->add_option("KIND", options.exerciseKind,
                   std::string("one of ") + std::string(fdp::kExerciseKindNames))
      ->required();
  exercise->add_option("--seed", options.seed, "the draw: the same seed, the same bytes")
      ->type_name("UINT")
      ->required();
  exercise
      ->add_option("--size", options.size,
                   "names in U, " + std::to_string(fdp::kMinExerciseNames) + " to " +
                       std::to_string(fdp::kMaxExerciseNames) + " (default " +
                       std::to_string(fdp::kDefaultExerciseNames) + ")")
      ->type_name("S");
  exercise->add_option("--format", options.format, "text (default), markdown or latex")
      ->type_name("FORMAT");
  exercise->add_flag("--exercise-only", options.exerciseOnly, "text: only the exercise file");
  exercise->add_flag("--solution-only", options.solutionOnly, "text: only the answer file");
  exercise->add_flag("--start-only", options.startOnly, "text: only the set a closure closes");
  exercise->add_flag("--json", options.json, "write one JSON document instead of text");
  CLI::App* discover = app.add_subcommand(
      "discover",
      "every minimal dependency X->A that holds in the rows of a CSV table, in the input format");
  discover->add_option("TABLE", options.table, "the table: CSV with a header row")->required();
  discover->add_flag("--null-distinct", options.nullDistinct,
                     "an empty field equals nothing, not even another empty field (by default "
                     "empty fields equal each other)");
  discover->add_flag("--json", options.json, "write one JSON document instead of text");
  discover
      ->add_option("--budget", options.budget,
                   "work the search may spend before it stops with the right sides it finished "
                   "(default: no limit)")
      ->type_name("UINT");
  closure->add_flag("--steps", options.steps,
                    "the dependencies that fired are always shown; accepted for uniformity");
  cover->add_flag("--steps", options.steps,
                  "each left-side name dropped and each dependency removed, with the closure "
                  "behind it");
  synthesize->add_flag("--steps", options.steps,
                       "on standard error: each step (cover, schemas, key; the start and each "
                       "split), with the closures behind them");
  check->add_flag("--steps", options.steps,
                  "lossless is decided by the chase alone, each rule application shown");
  // Also after the command, and listed in its help.
  for (CLI::App* command : {closure, keys, cover, forms, synthesize, check, grade, armstrong}) {
    command->add_flag("--json", options.json, "write one JSON document instead of text");
    if (command != closure && command != cover) {
      command->add_option("--budget", options.budget, "work a search may spend")->type_name("UINT");
    }
    command->add_option("--relation", options.relation, "U as on a schema line")
        ->type_name("NAMES");
    command->add_flag("--strict", options.strict, "a warning about the input fails the run");
  }
}

// --from-sql on every command, in place of INFILE (for closure, its one operand is then NAMES),
// and synthesize's --sql.
void describeSql(CLI::App& app, Options& options) {
  const std::string help = "read the tables of CREATE TABLE statements instead of INFILE";
  app.add_option("--from-sql", options.fromSql, help)->type_name("FILE.sql");
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    // An exercise to grade is an input file, its answer could not be SQL anyway; a drawn
    // exercise reads no input at all, and discover only a table.
    const std::string& name = command->get_name();
    if (name == "grade" || name == "exercise" || name == "discover") continue;
    command->add_option("--from-sql", options.fromSql, help)->type_name("FILE.sql");
    for (const char* operand : {"INFILE", "NAMES"}) {
      if (CLI::Option* option = command->get_option_no_throw(operand)) option->required(false);
    }
    if (command->get_name() == "synthesize") {
      command->add_flag(
          "--sql", options.sql,
          "write CREATE TABLE statements: a table per schema, its keys, foreign keys");
    }
  }
}

// Without --from-sql, INFILE is required as before; with it, an INFILE is one operand too many.
std::string placeOperands(const CLI::App& command, Options& options) {
  const auto given = [&command](const char* operand) {
    const CLI::Option* option = command.get_option_no_throw(operand);
    return option != nullptr && option->count() != 0;
  };
  if (options.command == "grade" || options.command == "exercise" ||
      options.command == "discover") {
    if (!options.fromSql) return {};
    if (options.command == "grade") {
      return "--from-sql: grade reads its exercise from an input file, not SQL";
    }
    return "--from-sql: " + options.command + " reads no input file";
  }
  const bool closure = options.command == "closure";
  bool path = given("INFILE"), names = given("NAMES");
  if (!options.fromSql) {
    return !path || (closure && !names) ? usageOf(options.command) : std::string();
  }
  if (closure && !names) {
    std::swap(options.path, options.names);
    std::swap(path, names);
  }
  if (path) {
    return "unexpected argument \"" + options.path + "\": --from-sql stands instead of INFILE";
  }
  return closure && !names ? usageOf(options.command) : std::string();
}

int design(int argc, char** argv) {
  fdp::ignoreFileSizeLimit();
  Options options;
  CLI::App app{
      "Answers the design questions about an fdpreserv input (schema lines, an empty line,\n"
      "dependency lines). U is every name of the schemas and dependencies, F the dependencies.",
      "fddesign"};
  describe(app, options);
  describeSql(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return print(app.help());
  } catch (const CLI::CallForAllHelp&) {
    return print(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion&) {
    return print(std::string("fddesign ") + FDDESIGN_VERSION + "\n");
  } catch (const CLI::ParseError&) {
    return fail(misuse(app));
  }
  options.command = app.get_subcommands().front()->get_name();
  const std::string misplaced = placeOperands(*app.get_subcommands().front(), options);
  if (!misplaced.empty()) return fail(misplaced);
  return run(options);
}

}  // namespace

int main(int argc, char** argv) { return fdp::runCatching(design, argc, argv, kFailure); }
