// The page's entry points: the same reader, report run and renderers as the native programs,
// over memory instead of files.
#include "web/binding.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/design_commands.h"
#include "app/design_text.h"
#include "app/explanation_json.h"
#include "app/explanation_text.h"
#include "app/input_reader.h"
#include "app/line_parser.h"
#include "app/line_reader.h"
#include "app/output_file.h"
#include "app/report_run.h"
#include "model/cover.h"
#include "model/dependency_list.h"
#include "model/explanation.h"
#include "model/lossless_join.h"

namespace {

std::string result;
std::string notes;

void report(std::string_view input) {
  std::size_t at = 0;
  fdp::LineReader reader([input, &at](std::span<char> buffer) -> std::ptrdiff_t {
    const std::size_t n = std::min(buffer.size(), input.size() - at);
    std::copy_n(input.data() + at, n, buffer.data());
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  });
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
  if (json) {
    fdp::appendExplanationJson(explainer, result, {}, warnings);
  } else {
    fdp::appendExplanationText(explainer, result);
  }
}

// As fddesign runs each command, with its default budget.
int design(int command, std::string_view input, std::string_view names) {
  const fdp::Decomposition record = fdp::readInputText(input);
  const fdp::RankedRecord ranked = fdp::rankRecord(record);
  const std::uint64_t budget = fdp::kDefaultBudget;
  switch (command) {
    case kFdpClosure: {
      std::vector<std::string_view> start;
      fdp::LineParser().splitNames(names, start);
      std::sort(start.begin(), start.end());
      start.erase(std::unique(start.begin(), start.end()), start.end());
      fdp::appendClosureText(ranked, start, fdp::closureAnswer(ranked, start), result);
      return 0;
    }
    case kFdpKeys:
      fdp::appendKeysText(ranked, fdp::keysAnswer(ranked, budget), result);
      return 0;
    case kFdpCover:
      fdp::appendCoverText(ranked, fdp::minimalCover(ranked.dependencies, ranked.names.size()),
                           result);
      return 0;
    case kFdpNormalForms:
      fdp::appendNormalFormsText(ranked, fdp::normalFormsAnswer(ranked, budget), result);
      return 0;
    case kFdpSynthesize3nf:
    case kFdpSynthesizeBcnf: {
      const fdp::SynthesisAnswer answer =
          fdp::synthesisAnswer(record, ranked, command == kFdpSynthesizeBcnf, budget);
      if (!answer.synthesis.decided) {
        notes =
            "not decided: " + fdp::synthesisUndecidedText(ranked, answer.synthesis, budget) + "\n";
        return 3;
      }
      fdp::appendInputText(answer.record, result);
      for (const fdp::SchemaSplit& split : answer.synthesis.splits) {
        notes += fdp::splitText(ranked, split) + "\n";
      }
      fdp::appendLostText(answer.record, answer.lost, notes);
      return 0;
    }
    default:
      return 2;
  }
}

}  // namespace

extern "C" {

char* fdp_alloc(std::size_t size) {
  return static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1)));
}

void fdp_free(char* block) { std::free(block); }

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

int fdp_design(int command, const char* input, std::size_t size, const char* names,
               std::size_t namesSize) {
  std::string().swap(result);
  std::string().swap(notes);
  try {
    return design(command, std::string_view(input, size), std::string_view(names, namesSize));
  } catch (const std::bad_alloc&) {
    std::string().swap(result);
    std::string().swap(notes);
    return 1;
  }
}

const char* fdp_notes_data() { return notes.data(); }

std::size_t fdp_notes_size() { return notes.size(); }

const char* fdp_result_data() { return result.data(); }

std::size_t fdp_result_size() { return result.size(); }
}
