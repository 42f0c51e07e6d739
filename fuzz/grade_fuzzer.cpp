// Fuzz target: fddesign grade on any exercise and any answer. The bytes are split so:
//   byte 0      the kind: (byte - '0') % 9 picks closure, keys, cover, canonical-cover,
//               equivalent, normal-forms, projection, decomposition, or (8) an unknown kind
//   byte 1      options: (byte - '0') & 1 is --strict, ((byte - '0') >> 1) & 3 picks the budget:
//               the default, 1, 64 or 4096 steps
//   the rest of the first line   closure's and projection's names, decomposition's --require list
//   then up to the first NUL     the exercise, read by the input reader
//   after it                     the answer's bytes (none without a NUL)
// Every run, text and JSON, ends done, fails or misuse, never undecided: grade reports a search
// stopped at its budget as a part not decided. Misuse writes nothing and says why; otherwise the
// JSON parses with a score in [0, 1] and the text ends in its verdict, right exactly when done.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "app/fddesign/design_run.h"
#include "app/fddesign/grade_answer.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr std::string_view kKinds[] = {"closure",         "keys",          "cover",
                                       "canonical-cover", "equivalent",    "normal-forms",
                                       "projection",      "decomposition", "no-such-kind"};
constexpr std::uint64_t kBudgets[] = {fdp::kDefaultBudget, 1, 64, 4096};

std::string_view lastLine(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  const std::size_t end = text.rfind('\n');
  return end == std::string_view::npos ? text : text.substr(end + 1);
}

void checkRun(const fdp::DesignRun& run, const fdp::DesignRequest& request) {
  using Outcome = fdp::DesignRun::Outcome;
  FDP_FUZZ_CHECK(run.outcome == Outcome::kDone || run.outcome == Outcome::kRequirementFails ||
                 run.outcome == Outcome::kMisuse);
  if (run.outcome == Outcome::kMisuse) {
    FDP_FUZZ_CHECK(run.out.empty());
    FDP_FUZZ_CHECK(!run.notes.empty() && run.notes.ends_with('\n'));
    return;
  }
  FDP_FUZZ_CHECK(run.notes.empty() || run.notes.ends_with('\n'));
  FDP_FUZZ_CHECK(run.out.ends_with('\n'));
  const bool done = run.outcome == Outcome::kDone;
  if (request.json) {
    const nlohmann::json document =
        nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
    FDP_FUZZ_CHECK(!document.is_discarded());
    FDP_FUZZ_CHECK(document.at("command") == "grade" &&
                   document.at("kind").get<std::string>() == request.gradeKind);
    const double score = document.at("score").get<double>();
    FDP_FUZZ_CHECK(score >= 0.0 && score <= 1.0);
    FDP_FUZZ_CHECK(document.at("all_right").get<bool>() == done);
    FDP_FUZZ_CHECK(!done || (document.at("decided").get<bool>() && score == 1.0));
    return;
  }
  const std::string_view verdict = lastLine(run.out);
  FDP_FUZZ_CHECK(verdict == "verdict: right" || verdict == "verdict: wrong" ||
                 verdict == "verdict: not decided");
  FDP_FUZZ_CHECK((verdict == "verdict: right") == done);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < 2) return 0;
  const std::string_view kind = kKinds[static_cast<unsigned char>(bytes[0] - '0') % 9];
  const unsigned options = static_cast<unsigned char>(bytes[1] - '0');
  std::string_view rest = bytes.substr(2);
  const std::size_t lineEnd = rest.find('\n');
  const std::string_view argument = rest.substr(0, lineEnd);
  rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
  const std::size_t split = rest.find('\0');
  const std::string_view exercise = rest.substr(0, split);
  const std::string_view answer =
      split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

  fdp::DesignRequest request;
  request.command = fdp::DesignCommand::kGrade;
  request.gradeKind = kind;
  request.strict = (options & 1) != 0;
  request.budget = kBudgets[(options >> 1) & 3];
  request.answer = answer;
  request.answerName = "answer.txt";
  const std::optional<fdp::GradeKind> known = fdp::gradeKindNamed(kind);
  if (known && fdp::gradeKindTakesNames(*known)) request.names = argument;
  if (known == fdp::GradeKind::kDecomposition) {
    // fddesign refuses a list with an unknown item before it reads the exercise.
    if (!fdp::parseRequirements(argument, request.requirements).empty()) return 0;
  }

  std::vector<fdp::InputWarning> warnings;
  const fdp::Decomposition record = fdp::readInputText(exercise, &warnings);
  for (bool json : {false, true}) {
    request.json = json;
    const fdp::DesignRun run = fdp::runDesign(request, record, warnings);
    checkRun(run, request);
    if (!known) FDP_FUZZ_CHECK(run.outcome == fdp::DesignRun::Outcome::kMisuse);
  }
  return 0;
}
