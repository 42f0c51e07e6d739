// fddesign COMMAND [--json] [--budget N] INFILE ...: the rest of the design workflow over an
// fdpreserv input: closures, keys, covers, normal forms, synthesis and grading.
//
// Exit statuses:
//   0  the answer was written (check: every requirement holds)
//   1  check: some requirement fails or is not decided
//   2  misuse, the input cannot be opened or read, the output cannot be written, memory ran
//      out, or a BCNF synthesis that its budget cannot finish; one line on standard error
// --help (also after a command) and --version write to standard output and exit with 0.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/design_commands.h"
#include "app/design_json.h"
#include "app/design_text.h"
#include "app/input_reader.h"
#include "app/line_parser.h"
#include "app/line_reader.h"
#include "app/output_file.h"
#include "app/process_boundary.h"
#include "model/cover.h"
#include "model/decomposition.h"
#include "model/dependency_list.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kRequirementFails = 1;
constexpr int kFailure = 2;

constexpr std::string_view kUsage = "usage: fddesign COMMAND [--json] [--budget N] infile.txt ...";

// Filled by the CLI11 bindings in main and then passed read-only to run. The subcommands share
// path, json and budget; a field that belongs to another command keeps its initial value.
struct Options {
  std::string command;
  std::string path;
  std::string names;  // closure
  bool json = false;
  std::uint64_t budget = fdp::kDefaultBudget;
  bool third = false;  // synthesize
  bool boyceCodd = false;
  std::string require;  // check
};

int fail(std::string_view message, std::string_view path = {}) {
  return fdp::failWith(kFailure, message, path);
}

// Success is decided by close, not by filling the buffer, so help or version text that cannot be
// delivered ends with status 2.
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
  if (command.empty()) return std::string(kUsage);
  return "usage: fddesign " + std::string(command) + " [--json] [--budget N] infile.txt";
}

// Checks the command's own arguments first, so that misuse is reported without opening the file.
// Then it reads and ranks the input, lets one branch append its answer to the output buffer, and
// closes the output last. The branches compare options.command with the subcommand names given in
// main; the two lists must match, since an unmatched name would pass all branches and end with
// status 0 and no answer.
int run(const Options& options) {
  std::vector<fdp::Requirement> requirements;
  if (options.command == "check") {
    std::vector<std::string_view> items;
    fdp::LineParser().splitNames(options.require, items);
    // An unknown name ends in misuse. Repeats are dropped and the order of first mention is kept,
    // so "3nf,lossless,3nf" asks for 3nf and then lossless.
    for (std::string_view item : items) {
      const std::optional<fdp::Requirement> r = fdp::requirementNamed(item);
      if (!r) return fail(usageOf("check"));
      if (std::find(requirements.begin(), requirements.end(), *r) == requirements.end()) {
        requirements.push_back(*r);
      }
    }
  }
  // Equal flags mean that neither was given or both were (false == false, true == true). Exactly
  // one must be set, because from here on boyceCodd alone picks the form.
  if (options.command == "synthesize" && options.third == options.boyceCodd) {
    return fail(usageOf("synthesize"));
  }

  const std::optional<fdp::InputFile> input = fdp::InputFile::open(options.path.c_str());
  if (!input) return fail("cannot open this file: ", options.path);
  fdp::LineReader reader = fdp::LineReader::fromDescriptor(input->fd());
  fdp::Decomposition record;
  record.reserveForInput(input->sizeHint());
  std::vector<fdp::InputWarning> warnings;
  if (!fdp::readInput(reader, record, &warnings)) {
    return fail("cannot read this file: ", options.path);
  }
  // Reached only after the whole input was read, so a failed read returns its error without these
  // warnings.
  for (const fdp::InputWarning& warning : warnings) {
    const std::string line = "warning: line " + std::to_string(warning.line) + ": ";
    fdp::failWith(0, line, warning.message);
  }
  const fdp::RankedRecord ranked = fdp::rankRecord(record);
  const fdp::JsonFrame frame{options.command, warnings};

  fdp::OutputFile output(STDOUT_FILENO);
  std::string& out = output.buffer();
  int status = kSuccess;
  if (options.command == "closure") {
    std::vector<std::string_view> start;
    fdp::LineParser().splitNames(options.names, start);
    // Sorting brings equal names together, which std::unique needs: B,A,B becomes A,B,B and then
    // A,B.
    std::sort(start.begin(), start.end());
    start.erase(std::unique(start.begin(), start.end()), start.end());
    const fdp::ClosureAnswer answer = fdp::closureAnswer(ranked, start);
    if (options.json) {
      fdp::appendClosureJson(frame, ranked, start, answer, out);
    } else {
      fdp::appendClosureText(ranked, start, answer, out);
    }
  } else if (options.command == "keys") {
    const fdp::KeysAnswer answer = fdp::keysAnswer(ranked, options.budget);
    if (options.json) {
      fdp::appendKeysJson(frame, ranked, answer, out);
    } else {
      fdp::appendKeysText(ranked, answer, out);
    }
  } else if (options.command == "cover") {
    const fdp::Cover cover = fdp::minimalCover(ranked.dependencies, ranked.names.size());
    if (options.json) {
      fdp::appendCoverJson(frame, ranked, cover, out);
    } else {
      fdp::appendCoverText(ranked, cover, out);
    }
  } else if (options.command == "normal-forms") {
    const std::vector<fdp::SchemaAnalysis> schemas = fdp::normalFormsAnswer(ranked, options.budget);
    if (options.json) {
      fdp::appendNormalFormsJson(frame, ranked, schemas, out);
    } else {
      fdp::appendNormalFormsText(ranked, schemas, out);
    }
  } else if (options.command == "synthesize") {
    const fdp::SynthesisAnswer answer =
        fdp::synthesisAnswer(record, ranked, options.boyceCodd, options.budget);
    // This return comes before anything is appended to out, so an undecided synthesis gives a
    // message and status 2 rather than a partial decomposition.
    if (!answer.synthesis.decided) {
      return fail("not decided: " +
                  fdp::synthesisUndecidedText(ranked, answer.synthesis, options.budget));
    }
    if (options.json) {
      fdp::appendSynthesisJson(frame, ranked, answer, out);
    } else {
      // The decomposition alone goes to out, in the input format, so that it can serve as an input
      // again. Splits and lost dependencies are gathered in notes and reported apart from it.
      fdp::appendInputText(answer.record, out);
      std::string notes;
      for (const fdp::SchemaSplit& split : answer.synthesis.splits) {
        notes += fdp::splitText(ranked, split) + "\n";
      }
      fdp::appendLostText(answer.record, answer.lost, notes);
      // With no notes there is nothing to report, and size() - 1 would wrap around on an empty
      // string. Otherwise the last character, the final line's newline, is cut off.
      if (!notes.empty()) fdp::failWith(0, notes.substr(0, notes.size() - 1));
    }
  } else if (options.command == "check") {
    const std::vector<fdp::RequirementAnswer> answers =
        fdp::checkAnswer(record, ranked, requirements, options.budget);
    // An empty holds means not decided, and value_or(false) counts it as failing: one true and one
    // undecided answer give status 1. The loop only sets the status; all answers are still written
    // below.
    for (const fdp::RequirementAnswer& a : answers) {
      if (!a.holds.value_or(false)) status = kRequirementFails;
    }
    if (options.json) {
      fdp::appendCheckJson(frame, ranked, answers, out);
    } else {
      fdp::appendCheckText(answers, out);
    }
  }
  // The write can fail as late as here, so close is checked before status is returned; a failure
  // replaces even check's status 1 with 2.
  if (!output.close()) return fail("cannot write standard output");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  fdp::ignoreFileSizeLimit();
  Options options;
  CLI::App app{
      "Answers the design questions about an fdpreserv input (schema lines, an empty line,\n"
      "dependency lines). U is every name of the schemas and dependencies, F the dependencies.",
      "fddesign"};
  app.set_version_flag("--version", std::string("fddesign ") + FDDESIGN_VERSION);
  app.add_flag("--json", options.json, "write one JSON document instead of text");
  app.add_option("--budget", options.budget,
                 "work a search may spend before it says 'not decided' (default " +
                     std::to_string(fdp::kDefaultBudget) + ")");
  // Subcommands copy this setting when they are created, so it has to come before the first
  // add_subcommand. An option that a subcommand does not know is then tried on the app, which is
  // how closure accepts --budget without registering it.
  app.fallthrough();
  // Exactly one subcommand is required, otherwise parse throws; the front() after parsing relies
  // on this.
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done, 1 check found a requirement that fails or is not decided,\n"
      "2 misuse, a file error, or a BCNF synthesis beyond its budget.");

  CLI::App* closure = app.add_subcommand(
      "closure", "the closure of NAMES under F and the dependencies that fired, in order");
  // Positionals are filled in the order they are added, so INFILE has to be registered before
  // NAMES. The loop below, which adds INFILE for the other commands, would come too late.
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
                   "a comma-separated list of preserving, lossless, 2nf, 3nf, bcnf")
      ->required();
  for (CLI::App* command : {keys, cover, forms, synthesize, check}) {
    command->add_option("INFILE", options.path, "the input file")->required();
  }
  // Also after the command, and listed in its help.
  for (CLI::App* command : {closure, keys, cover, forms, synthesize, check}) {
    // Bound to the same variables as the app's own options. An option that is not given leaves its
    // variable alone, so the flag counts in either place: "fddesign --json keys f" and "fddesign
    // keys --json f".
    command->add_flag("--json", options.json, "write one JSON document instead of text");
    if (command != closure && command != cover) {
      command->add_option("--budget", options.budget, "work a search may spend");
    }
  }

  // Two levels, because the inner handlers build and print text themselves: a bad_alloc thrown
  // inside one of them is not caught by its sibling handlers, but it does reach the outer one.
  try {
    try {
      // CLI11 signals help and version requests with exceptions derived from ParseError. Their
      // handlers must stand before the ParseError one, or --help would end as misuse with status
      // 2.
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      return print(app.help());
    } catch (const CLI::CallForAllHelp&) {
      return print(app.help("", CLI::AppFormatMode::All));
    } catch (const CLI::CallForVersion&) {
      return print(std::string("fddesign ") + FDDESIGN_VERSION + "\n");
    } catch (const CLI::ParseError&) {
      const std::vector<CLI::App*> chosen = app.get_subcommands();
      return fail(usageOf(chosen.empty() ? "" : chosen.front()->get_name()));
    }
    options.command = app.get_subcommands().front()->get_name();
    return run(options);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
