// fddesign COMMAND [--json] [--budget N] [--relation NAMES] [--strict] INFILE ...: the rest of the
// design workflow over an fdpreserv input: closures, keys, covers, normal forms, synthesis,
// grading, checking the dependencies against a table's rows, and finding them in a table.
//
// Exit statuses:
//   0  the answer was written (check: every requirement holds)
//   1  check: some requirement fails or is not decided; validate: some dependency fails
//   2  misuse, the input cannot be opened or read, the output cannot be written, memory ran
//      out, a BCNF synthesis or a discovery that its budget cannot finish (discover writes the
//      right sides it finished), or --strict and a reader's warning; one line on standard error
//      (after the warnings)
// --help (also after a command) and --version write to standard output and exit with 0.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cassert>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "app/common/line_reader.h"
#include "app/common/output_file.h"
#include "app/common/process_boundary.h"
#include "app/fddesign/design_run.h"
#include "app/fddesign/discover_run.h"
#include "app/fddesign/validate_run.h"
#include "model/decomposition.h"

namespace {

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
  bool third = false;  // synthesize
  bool boyceCodd = false;
  std::string require;  // check
  std::string table;    // validate
  bool nullDistinct = false;
};

int fail(std::string_view message, std::string_view path = {}) {
  return fdp::failWith(kFailure, message, path);
}

int print(std::string_view text) {
  fdp::OutputFile output(STDOUT_FILENO);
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
  if (command == "validate") {
    return "usage: fddesign validate [--json] [--null-distinct] table.csv infile.txt";
  }
  if (command == "discover") {
    return "usage: fddesign discover [--json] [--null-distinct] [--budget N] table.csv";
  }
  if (command.empty()) return std::string(kUsage);
  return "usage: fddesign " + std::string(command) + " [--json] [--budget N] infile.txt";
}

// A word the parser could not place is named; anything else missing or malformed gets the usage.
std::string misuse(const CLI::App& app) {
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const std::string command = chosen.empty() ? "" : chosen.front()->get_name();
  std::vector<std::string> extras = app.remaining();
  for (const CLI::App* sub : chosen) {
    const std::vector<std::string> more = sub->remaining();
    extras.insert(extras.end(), more.begin(), more.end());
  }
  if (extras.empty()) return usageOf(command);
  const std::string& word = extras.front();
  if (word.size() > 1 && word.front() == '-') {
    return "unknown option \"" + word + "\"; " + usageOf(command);
  }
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

int run(const Options& options) {
  fdp::DesignRequest request;
  const std::optional<fdp::DesignCommand> command = fdp::designCommandNamed(options.command);
  assert(command && "every subcommand is a command of the dispatch");
  request.command = *command;
  request.names = options.names;
  request.json = options.json;
  request.strict = options.strict;
  if (options.relation) request.relation = *options.relation;
  if (options.budget) {
    const std::string message = fdp::parseBudget(*options.budget, request.budget);
    if (!message.empty()) return fail(message);
  } else if (request.command == fdp::DesignCommand::kDiscover) {
    request.budget = UINT64_MAX;  // exact unless asked otherwise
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
  // Before the answer, which may take long.
  fdp::writeError(fdp::warningText(warnings));

  fdp::DesignRun answer;
  if (request.command == fdp::DesignCommand::kValidate) {
    const std::optional<fdp::InputFile> table = fdp::InputFile::open(options.table.c_str(), &error);
    if (!table) {
      return fail("cannot open this file: ", options.table + ": " + fdp::openFailure(error));
    }
    fdp::CsvTableReader rows(fdp::LineReader::descriptorSource(table->fd()));
    answer = fdp::runValidate(request, record, warnings, rows, options.table);
  } else {
    answer = fdp::runDesign(request, record, warnings);
  }
  return finish(answer);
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
      "Exit status: 0 done, 1 check found a requirement that fails or is not decided, or\n"
      "validate a dependency that fails,\n"
      "2 misuse, a file error, or a BCNF synthesis or a discovery beyond its budget.");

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
  for (CLI::App* command : {keys, cover, forms, synthesize, check}) {
    command->add_option("INFILE", options.path, "the input file")->required();
  }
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
  // Also after the command, and listed in its help.
  for (CLI::App* command : {closure, keys, cover, forms, synthesize, check}) {
    command->add_flag("--json", options.json, "write one JSON document instead of text");
    if (command != closure && command != cover) {
      command->add_option("--budget", options.budget, "work a search may spend")->type_name("UINT");
    }
    command->add_option("--relation", options.relation, "U as on a schema line")
        ->type_name("NAMES");
    command->add_flag("--strict", options.strict, "a warning about the input fails the run");
  }
}

}  // namespace

int main(int argc, char** argv) {
  fdp::ignoreFileSizeLimit();
  try {
    Options options;
    CLI::App app{
        "Answers the design questions about an fdpreserv input (schema lines, an empty line,\n"
        "dependency lines). U is every name of the schemas and dependencies, F the dependencies.",
        "fddesign"};
    describe(app, options);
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
    return run(options);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
