// The page's entry points: the same reader, report run and renderers as the native programs,
// over memory instead of files.
#include "web/binding.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/common/csv_table.h"
#include "app/common/input_reader.h"
#include "app/common/line_reader.h"
#include "app/common/output_file.h"
#include "app/fddesign/design_run.h"
#include "app/fddesign/discover_run.h"
#include "app/fdexplain/explanation_json.h"
#include "app/fdexplain/explanation_text.h"
#include "app/fdpreserv/report_run.h"
#include "model/explain/explanation.h"
#include "model/join/lossless_join.h"

namespace {

// Output of the last run, kept here so the page can fetch it through the data and size functions
// after the call returns. Both fdp_run and fdp_design replace `result`; only fdp_design touches
// `notes`.
std::string result;
std::string notes;

// Reads the bytes in memory as a file's.
fdp::LineReader::Source memorySource(std::string_view input) {
  // Holds a view, not a copy, so the input bytes must outlive the reader. The position lives in
  // the closure, and once all bytes are served each call returns 0.
  return [input, at = std::size_t{0}](std::span<char> buffer) mutable -> std::ptrdiff_t {
    const std::size_t n = std::min(buffer.size(), input.size() - at);
    std::copy_n(input.data() + at, n, buffer.data());
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

// Appends to `result`, which fdp_run has emptied beforehand.
void report(std::string_view input) {
  fdp::LineReader reader(memorySource(input));
  fdp::OutputFile output([](std::span<const char> bytes) -> std::ptrdiff_t {
    result.append(bytes.data(), bytes.size());
    return static_cast<std::ptrdiff_t>(bytes.size());
  });
  // Memory never fails to read or write, so the only failure left is running out of memory,
  // which throws.
  fdp::writeReport(reader, output, input.size());
}

void explanation(std::string_view input, bool json) {
  std::vector<fdp::InputWarning> warnings;
  const fdp::Decomposition record = fdp::readInputText(input, &warnings);
  fdp::Explainer explainer(record, fdp::kDefaultChaseMemory);
  // Only the JSON form is handed the warnings. Both forms append to `result`, so fdp_run's
  // emptying matters here too.
  if (json) {
    fdp::appendExplanationJson(explainer, result, {}, warnings);
  } else {
    fdp::appendExplanationText(explainer, result);
  }
}

// The options of the next fdp_design, as fddesign takes them; each run starts from none.
struct PendingOptions {
  // Optional where unset must differ from set to an empty text: an unset relation, budget, size or
  // format leaves the request's own default in place.
  std::optional<std::string> relation;
  std::optional<std::string> budget;
  std::string require;
  bool json = false;
  bool strict = false;
  std::string gradeKind;
  std::string answer;
  std::string exerciseKind;
  std::string seed;
  std::optional<std::string> size;
  std::optional<std::string> format;
  bool nullDistinct = false;
  bool steps = false;
};
// Filled by fdp_design_option, one option a call, and taken by the next fdp_design.
PendingOptions pending;

// As fddesign runs each command, through the same dispatch.
int design(int command, const PendingOptions& options, std::string_view input,
           std::string_view names) {
  // Turns the command and options into a request, runs it and maps the outcome to a status: 0
  // done, 2 unknown command, 3 undecided, 4 a requirement fails, 5 misuse or an option that does
  // not parse.
  fdp::DesignRequest request;
  switch (command) {
    case kFdpClosure:
      request.command = fdp::DesignCommand::kClosure;
      break;
    case kFdpKeys:
      request.command = fdp::DesignCommand::kKeys;
      break;
    case kFdpCover:
      request.command = fdp::DesignCommand::kCover;
      break;
    case kFdpNormalForms:
      request.command = fdp::DesignCommand::kNormalForms;
      break;
    case kFdpSynthesize3nf:
    case kFdpSynthesizeBcnf:
      request.command = fdp::DesignCommand::kSynthesize;
      // Two command numbers share one design command; this flag tells them apart.
      request.boyceCodd = command == kFdpSynthesizeBcnf;
      break;
    case kFdpCheck:
      request.command = fdp::DesignCommand::kCheck;
      break;
    case kFdpGrade:
      request.command = fdp::DesignCommand::kGrade;
      request.gradeKind = options.gradeKind;
      request.answer = options.answer;
      break;
    case kFdpArmstrong:
      request.command = fdp::DesignCommand::kArmstrong;
      break;
    case kFdpExercise:
      request.command = fdp::DesignCommand::kExercise;
      request.exerciseKind = options.exerciseKind;
      request.seed = options.seed;
      if (options.size) request.size = *options.size;
      if (options.format) request.format = *options.format;
      break;
    case kFdpDiscover:
      request.command = fdp::DesignCommand::kDiscover;
      // Has to precede the parsing of the budget option below, which overwrites it when one was
      // given.
      request.budget = UINT64_MAX;  // exact unless asked otherwise, as fddesign runs it
      if (options.nullDistinct) request.empty = fdp::EmptyFields::kDistinct;
      break;
    default:
      return 2;
  }
  request.names = names;
  if (options.relation) request.relation = *options.relation;
  request.json = options.json;
  request.strict = options.strict;
  request.steps = options.steps;
  std::string message;
  if (options.budget) message = fdp::parseBudget(*options.budget, request.budget);
  // A graded decomposition takes its requirements as check does.
  const bool takesRequirements =
      request.command == fdp::DesignCommand::kCheck ||
      (request.command == fdp::DesignCommand::kGrade && request.gradeKind == "decomposition");
  // An empty message means no fault so far, so a bad budget is told before the requirements are
  // looked at. For other commands a `require` option is ignored without being parsed.
  if (message.empty() && takesRequirements) {
    message = fdp::parseRequirements(options.require, request.requirements);
  }
  if (!message.empty()) {
    notes = message + "\n";
    return 5;
  }

  std::vector<fdp::InputWarning> warnings;
  fdp::DesignRun run;
  // Discovery reads the input as a CSV table; the other commands read it as schema and dependency
  // lines, which is where `warnings` can fill.
  if (request.command == fdp::DesignCommand::kDiscover) {
    fdp::CsvTableReader table(memorySource(input));
    run = fdp::runDiscover(request, table, names);
  } else {
    const fdp::Decomposition record = fdp::readInputText(input, &warnings);
    run = fdp::runDesign(request, record, warnings);
  }
  // Stored before the outcome is looked at, so what the run wrote is kept whatever the status.
  result = std::move(run.out);
  notes = std::move(run.notes);
  switch (run.outcome) {
    case fdp::DesignRun::Outcome::kDone:
      return 0;
    case fdp::DesignRun::Outcome::kRequirementFails:
      return 4;
    case fdp::DesignRun::Outcome::kUndecided:
      return 3;
    case fdp::DesignRun::Outcome::kMisuse:
      // The warnings that --strict stopped at belong with its message, as on standard error.
      if (request.strict && !warnings.empty()) notes = fdp::warningText(warnings) + notes;
      return 5;
  }
  return 5;
}

}  // namespace

extern "C" {

char* fdp_alloc(std::size_t size) {
  // malloc(0) may return null, so at least one byte is asked for and null can only mean that
  // memory ran out. The block is released with fdp_free.
  return static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1)));
}

void fdp_free(char* block) { std::free(block); }

// Runs one task over the input and returns 0 when done, 1 when out of memory, 2 for an unknown
// task. With 1 or 2 `result` is empty, as partial output is dropped.
int fdp_run(int task, const char* input, std::size_t size) {
  // A large result from the last run is given back rather than kept for the next one.
  std::string().swap(result);
  const std::string_view text(input, size);
  try {
    switch (task) {
      case kFdpReport:
        report(text);
        return 0;
      case kFdpExplanationText:
        explanation(text, false);
        return 0;
      case kFdpExplanationJson:
        explanation(text, true);
        return 0;
      default:
        return 2;
    }
  } catch (const std::bad_alloc&) {
    std::string().swap(result);
    return 1;
  }
}

// Sets one option for the next fdp_design and returns 0, or 1 when out of memory and 2 for an
// unknown option. Texts are copied, so the caller may release `value` at once; giving an option
// again replaces its text.
int fdp_design_option(int option, const char* value, std::size_t size) {
  const std::string_view text(value, size);
  try {
    switch (option) {
      case kFdpOptionRelation:
        pending.relation = std::string(text);
        return 0;
      case kFdpOptionBudget:
        pending.budget = std::string(text);
        return 0;
      case kFdpOptionRequire:
        pending.require = std::string(text);
        return 0;
      case kFdpOptionJson:
        // The flag options ignore `value`: naming one turns it on, and only the next fdp_design
        // turns it off again.
        pending.json = true;
        return 0;
      case kFdpOptionStrict:
        pending.strict = true;
        return 0;
      case kFdpOptionGradeKind:
        pending.gradeKind = std::string(text);
        return 0;
      case kFdpOptionAnswer:
        pending.answer = std::string(text);
        return 0;
      case kFdpOptionExerciseKind:
        pending.exerciseKind = std::string(text);
        return 0;
      case kFdpOptionSeed:
        pending.seed = std::string(text);
        return 0;
      case kFdpOptionSize:
        pending.size = std::string(text);
        return 0;
      case kFdpOptionFormat:
        pending.format = std::string(text);
        return 0;
      case kFdpOptionNullDistinct:
        pending.nullDistinct = true;
        return 0;
      case kFdpOptionSteps:
        pending.steps = true;
        return 0;
      default:
        return 2;
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

int fdp_design(int command, const char* input, std::size_t size, const char* names,
               std::size_t namesSize) {
  std::string().swap(result);
  std::string().swap(notes);
  // Options hold for one run.
  const PendingOptions options = std::exchange(pending, PendingOptions{});
  try {
    return design(command, options, std::string_view(input, size),
                  std::string_view(names, namesSize));
  } catch (const std::bad_alloc&) {
    std::string().swap(result);
    std::string().swap(notes);
    return 1;
  }
}

// Points into `notes`, so it holds only until the next fdp_design and must not be passed to
// fdp_free.
const char* fdp_notes_data() { return notes.data(); }

std::size_t fdp_notes_size() { return notes.size(); }

// Valid until the next fdp_run or fdp_design, which swaps the string away; copy the bytes out
// first. Take the length from fdp_result_size, as the text may itself hold zero bytes.
const char* fdp_result_data() { return result.data(); }

std::size_t fdp_result_size() { return result.size(); }
}
