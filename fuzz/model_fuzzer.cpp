// Fuzz target: a whole input text through the model, against the slow reference.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "app/common/line_parser.h"
#include "app/common/line_reader.h"
#include "app/common/report_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_input.h"
#include "model/decomposition.h"
#include "model/preservation/preservation.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/support/parse_input.h"

namespace {

namespace ref = fdp::reference;
namespace support = fdp::test_support;

// The reference is exponential in nothing but slow in everything: keep its inputs small.
constexpr std::size_t kSmall = 8;
// Closure checks per input, so that long inputs stay fast.
constexpr std::size_t kClosureChecks = 16;

ref::Names namesOf(const fdp::AttributeSet& set) { return {set.begin(), set.end()}; }

fdp::AttributeSet setOf(const ref::Names& names) {
  return fdp::AttributeSet::fromNames({names.begin(), names.end()});
}

std::string referenceSchemasText(const ref::ReferenceDecomposition& record) {
  std::string text;
  for (const ref::Names& schema : record.schemas) text += ref::namesText(schema) + "\n";
  return text;
}

std::string referenceDependenciesText(const ref::ReferenceDecomposition& record) {
  std::string text;
  for (const ref::Dependency& d : record.dependencies) {
    text += ref::namesText(d.lhs) + "->" + ref::namesText(d.rhs) + "\n";
  }
  return text;
}

void checkClosure(const fdp::Decomposition& record, const ref::ReferenceDecomposition& reference,
                  const fdp::AttributeSet& start, bool small) {
  const fdp::AttributeSet closure = fdp::closure(record, start);
  for (const std::string& name : start) FDP_FUZZ_CHECK(closure.contains(name));
  FDP_FUZZ_CHECK(fdp::closure(record, closure) == closure);
  if (small) FDP_FUZZ_CHECK(namesOf(closure) == reference.closure(namesOf(start)));
}

// The record's names own their storage, so a copy is built again from the sets.
void copyInto(const fdp::Decomposition& record, fdp::Decomposition& copy, bool withDependencies) {
  for (std::size_t i = 0; i < record.schemaCount(); ++i) {
    support::addSchema(copy, support::schemaSet(record, i));
  }
  if (!withDependencies) return;
  for (std::size_t i = 0; i < record.dependencyCount(); ++i) {
    const fdp::FunctionalDependency d = support::dependencySets(record, i);
    support::addDependency(copy, d.lhs, d.rhs);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const ref::ReferenceDecomposition reference = ref::parseInput(input);

  // The program's reading, in pieces.
  fdp::LineReader reader(fdp::fuzz::memorySource(input, fdp::fuzz::pieceFor(input)));
  fdp::Decomposition record;
  FDP_FUZZ_CHECK(fdp::readInput(reader, record));
  // The same record built again from sets of names.
  const fdp::LineParser parser;
  fdp::Decomposition bySets;
  for (std::size_t i = 0; i < record.schemaCount(); ++i) {
    support::addSchema(bySets, support::schemaSet(record, i));
  }
  for (std::size_t i = 0; i < record.dependencyCount(); ++i) {
    const fdp::FunctionalDependency d = support::dependencySets(record, i);
    support::addDependency(bySets, d.lhs, d.rhs);
  }

  FDP_FUZZ_CHECK(record.schemaCount() == reference.schemas.size());
  FDP_FUZZ_CHECK(record.dependencyCount() == reference.dependencies.size());
  FDP_FUZZ_CHECK(fdp::schemasText(record) == referenceSchemasText(reference));
  FDP_FUZZ_CHECK(fdp::dependenciesText(record) == referenceDependenciesText(reference));
  FDP_FUZZ_CHECK(fdp::schemasText(bySets) == fdp::schemasText(record));
  FDP_FUZZ_CHECK(fdp::dependenciesText(bySets) == fdp::dependenciesText(record));
  for (std::size_t i = 0; i < record.schemaCount(); ++i) {
    const fdp::AttributeSet schema = support::schemaSet(record, i);
    FDP_FUZZ_CHECK(namesOf(schema) == reference.schemas[i]);
    // Names read from lines hold no comma, so the rendering splits back into the same set.
    FDP_FUZZ_CHECK(parser.splitAttributes(fdp::attributeSetText(schema)) == schema);
  }
  for (std::size_t i = 0; i < record.dependencyCount(); ++i) {
    const fdp::FunctionalDependency dependency = support::dependencySets(record, i);
    FDP_FUZZ_CHECK(namesOf(dependency.lhs) == reference.dependencies[i].lhs);
    FDP_FUZZ_CHECK(namesOf(dependency.rhs) == reference.dependencies[i].rhs);
    FDP_FUZZ_CHECK(parser.splitAttributes(fdp::attributeSetText(dependency.rhs)) == dependency.rhs);
  }

  std::set<std::string> distinct;
  for (const ref::Names& schema : reference.schemas) distinct.insert(schema.begin(), schema.end());
  for (const ref::Dependency& d : reference.dependencies) {
    distinct.insert(d.lhs.begin(), d.lhs.end());
    distinct.insert(d.rhs.begin(), d.rhs.end());
  }
  const bool small = reference.schemas.size() <= kSmall &&
                     reference.dependencies.size() <= kSmall && distinct.size() <= kSmall;

  const bool verdict = fdp::preservesDependencies(record);
  FDP_FUZZ_CHECK(fdp::preservesDependencies(bySets) == verdict);
  if (small) FDP_FUZZ_CHECK(verdict == reference.preservesDependencies());

  for (std::size_t i = 0; i < record.dependencyCount() && i < kClosureChecks; ++i) {
    checkClosure(record, reference, support::dependencySets(record, i).lhs, small);
  }
  for (std::size_t i = 0; i < record.schemaCount() && i < kClosureChecks; ++i) {
    checkClosure(record, reference, support::schemaSet(record, i), small);
  }
  // Names the record has never seen stay in the closure as they are.
  checkClosure(record, reference, fdp::AttributeSet{"", "\x01unseen", "\xff"}, small);

  // A dependency whose right side is inside its left side is always preserved, so adding one
  // never changes the verdict; neither does repeating a dependency that is already there.
  if (record.dependencyCount() != 0 && record.dependencyCount() < 64) {
    fdp::FunctionalDependency first = support::dependencySets(record, 0);
    fdp::Decomposition withTrivial;
    copyInto(record, withTrivial, true);
    fdp::AttributeSet part;
    if (!first.lhs.empty()) part.insert(first.lhs.names().back());
    support::addDependency(withTrivial, first.lhs, part);
    FDP_FUZZ_CHECK(fdp::preservesDependencies(withTrivial) == verdict);
    fdp::Decomposition onlyTrivial;
    copyInto(record, onlyTrivial, false);
    support::addDependency(onlyTrivial, first.lhs, first.lhs);
    support::addDependency(onlyTrivial, first.lhs, part);
    support::addDependency(onlyTrivial, first.rhs, first.rhs);
    FDP_FUZZ_CHECK(fdp::preservesDependencies(onlyTrivial));
    fdp::Decomposition repeated;
    copyInto(record, repeated, true);
    support::addDependency(repeated, first.lhs, first.rhs);
    FDP_FUZZ_CHECK(fdp::preservesDependencies(repeated) == verdict);
    if (small)
      FDP_FUZZ_CHECK(setOf(reference.closure(namesOf(first.lhs))) ==
                     fdp::closure(record, first.lhs));
  }
  return 0;
}
