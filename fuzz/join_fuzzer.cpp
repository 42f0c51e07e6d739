// Fuzz target: a whole input text through the lossless-join test. Every answer must be decided
// within the default bound, and every certificate must hold by checks that do not trust the code
// that made it; inputs of a few schemas and names are also chased the textbook way.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/common/input_reader.h"
#include "fuzz/fuzz_check.h"
#include "model/explain/explanation.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/reference/textbook_chase.h"
#include "tests/support/join_certificate.h"

namespace {

namespace ref = fdp::reference;

// The checks compare rows pairwise per dependency: kept to tables they finish quickly on.
constexpr std::size_t kCheckedRows = 64;
constexpr std::size_t kChasedRows = 12;
constexpr std::size_t kChasedNames = 12;

ref::Names namesOf(const fdp::Explanation& e, std::span<const fdp::Rank> set) {
  ref::Names names;
  for (fdp::Rank a : set) names.insert(std::string(e.attributes.at(a)));
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const fdp::Decomposition record = fdp::readInputText(text);
  const fdp::Explanation e = fdp::explain(record);
  const fdp::JoinTest& join = e.join.test;
  FDP_FUZZ_CHECK(join.decided());
  if (record.schemaCount() > kCheckedRows) return 0;

  const ref::ReferenceDecomposition slow = ref::parseInput(text);
  if (join.lossless() && join.method() == fdp::JoinMethod::kGrowth) {
    std::vector<fdp::test_support::GrowthStep> steps;
    for (const fdp::DerivationStep& step : e.join.steps) {
      FDP_FUZZ_CHECK(!step.cited);
      steps.push_back({step.schema, namesOf(e, step.from), namesOf(e, step.gained)});
    }
    FDP_FUZZ_CHECK(fdp::test_support::growthCertificateFault(slow, *join.fullRow(), steps).empty());
  }
  const bool tabled = join.method() == fdp::JoinMethod::kClosures ||
                      join.method() == fdp::JoinMethod::kStuckGrowth ||
                      join.method() == fdp::JoinMethod::kChase;
  if (!join.lossless() && tabled) {
    FDP_FUZZ_CHECK(fdp::test_support::lossyCertificateFault(slow, e.joinTable).empty());
  }
  if (record.schemaCount() <= kChasedRows && record.names().size() <= kChasedNames) {
    const ref::ChaseResult expected = ref::textbookChase(slow);
    FDP_FUZZ_CHECK(join.lossless() == expected.lossless);
    if (join.method() == fdp::JoinMethod::kChase && !join.lossless()) {
      FDP_FUZZ_CHECK(e.joinTable == expected.table);
    }
  }
  return 0;
}
