// Fuzz target: the whole program's report for an input text, and what a failed run leaves.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "app/common/line_reader.h"
#include "app/common/output_file.h"
#include "app/fdpreserv/report_run.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_input.h"
#include "tests/reference/reference_decomposition.h"

namespace {

namespace ref = fdp::reference;

constexpr std::size_t kSmall = 8;
constexpr std::string_view kYes = "\nfuggosegorzo\n";
constexpr std::string_view kNo = "\nnem fuggosegorzo\n";

fdp::ReportOutcome report(std::string_view input, std::string& out,
                          std::size_t readLimit = std::string::npos,
                          std::size_t writeLimit = std::string::npos) {
  fdp::LineReader reader(
      fdp::fuzz::memorySource(std::string(input), fdp::fuzz::pieceFor(input), readLimit));
  fdp::OutputFile output = fdp::fuzz::memoryOutput(out, writeLimit);
  // The size hint is only known for some inputs; the report must not depend on it.
  const std::size_t hint = fdp::fuzz::pieceFor(input) % 2 == 0 ? input.size() : 0;
  return fdp::writeReport(reader, output, hint);
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string full;
  FDP_FUZZ_CHECK(report(input, full) == fdp::ReportOutcome::kWritten);

  // Exactly one verdict line, after the empty line that closes the dependencies.
  const bool yes = endsWith(full, kYes);
  FDP_FUZZ_CHECK(yes != endsWith(full, kNo));
  const std::string_view body =
      std::string_view(full).substr(0, full.size() - (yes ? kYes : kNo).size() + 1);
  FDP_FUZZ_CHECK(endsWith(body, "\n\n") || body == "\n");

  const ref::ReferenceDecomposition reference = ref::parseInput(input);
  // The first block holds the schemas, each splitting back into the set read.
  std::size_t at = 0;
  for (const ref::Names& schema : reference.schemas) {
    const std::size_t feed = body.find('\n', at);
    FDP_FUZZ_CHECK(feed != std::string_view::npos);
    FDP_FUZZ_CHECK(ref::splitNames(std::string(body.substr(at, feed - at))) == schema);
    at = feed + 1;
  }
  FDP_FUZZ_CHECK(body.substr(at, 1) == "\n");

  // Read again, the report gives itself back, unless a schema of the empty name alone renders
  // as the empty line that ends the schemas.
  bool emptyLine = false;
  for (const ref::Names& schema : reference.schemas) {
    emptyLine = emptyLine || schema == ref::Names{""};
  }
  if (!emptyLine) {
    std::string again;
    FDP_FUZZ_CHECK(report(body.substr(0, body.size() - 1), again) == fdp::ReportOutcome::kWritten);
    FDP_FUZZ_CHECK(again == full);
  }

  std::set<std::string> distinct;
  for (const ref::Names& schema : reference.schemas) distinct.insert(schema.begin(), schema.end());
  for (const ref::Dependency& d : reference.dependencies) {
    distinct.insert(d.lhs.begin(), d.lhs.end());
    distinct.insert(d.rhs.begin(), d.rhs.end());
  }
  if (reference.schemas.size() <= kSmall && reference.dependencies.size() <= kSmall &&
      distinct.size() <= kSmall) {
    FDP_FUZZ_CHECK(full == ref::reportFor(input));
  }

  // A failure part way leaves a prefix of the report without its verdict line.
  const std::size_t cut = fdp::fuzz::pieceFor(input) * 7 % (size + 1);
  std::string partial;
  const fdp::ReportOutcome readFailure = report(input, partial, cut);
  FDP_FUZZ_CHECK(readFailure == fdp::ReportOutcome::kCannotRead);
  FDP_FUZZ_CHECK(full.compare(0, partial.size(), partial) == 0);
  FDP_FUZZ_CHECK(partial.size() <= body.size());

  const std::size_t writeCut = fdp::fuzz::pieceFor(input) * 13 % full.size();
  partial.clear();
  FDP_FUZZ_CHECK(report(input, partial, std::string::npos, writeCut) ==
                 fdp::ReportOutcome::kCannotWrite);
  FDP_FUZZ_CHECK(full.compare(0, partial.size(), partial) == 0);
  FDP_FUZZ_CHECK(partial.size() <= body.size());
  return 0;
}
