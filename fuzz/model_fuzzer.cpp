// Fuzz target: a whole input text through the model, against the slow reference.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/line_parser.h"
#include "app/line_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_input.h"
#include "model/decomposition.h"
#include "tests/reference/reference_decomposition.h"

namespace {

namespace ref = fdp::reference;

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
  const fdp::AttributeSet closure = record.closure(start);
  for (const std::string& name : start) FDP_FUZZ_CHECK(closure.contains(name));
  FDP_FUZZ_CHECK(record.closure(closure) == closure);
  if (small) FDP_FUZZ_CHECK(namesOf(closure) == reference.closure(namesOf(start)));
}

// The record's names own their storage, so a copy is built again from the sets.
void copyInto(const fdp::Decomposition& record, fdp::Decomposition& copy, bool withDependencies) {
  for (std::size_t i = 0; i < record.schemaCount(); ++i) copy.addSchema(record.schema(i));
  if (!withDependencies) return;
  for (std::size_t i = 0; i < record.dependencyCount(); ++i) {
    const fdp::FunctionalDependency d = record.dependency(i);
    copy.addDependency(d.lhs, d.rhs);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const ref::ReferenceDecomposition reference = ref::parseInput(input);

  // The same reading as the program: by names, in pieces.
  fdp::LineReader reader(fdp::fuzz::memorySource(input, fdp::fuzz::pieceFor(input)));
  const fdp::LineParser parser;
  fdp::Decomposition record;
  fdp::Decomposition bySets;  // built through the AttributeSet overloads
  std::vector<std::string_view> lhs;
  std::vector<std::string_view> rhs;
  std::string_view line;
  while (reader.next(line) && !line.empty()) {
    parser.splitNames(line, lhs);
    record.addSchema(lhs);
    bySets.addSchema(parser.splitAttributes(line));
  }
  while (reader.next(line)) {
    parser.splitNames(parser.leftSide(line), lhs);
    parser.splitNames(parser.rightSide(line), rhs);
    record.addDependency(lhs, rhs);
    bySets.addDependency(parser.splitAttributes(parser.leftSide(line)),
                         parser.splitAttributes(parser.rightSide(line)));
  }
  FDP_FUZZ_CHECK(!reader.failed());

  FDP_FUZZ_CHECK(record.schemaCount() == reference.schemas.size());
  FDP_FUZZ_CHECK(record.dependencyCount() == reference.dependencies.size());
  FDP_FUZZ_CHECK(record.schemasText() == referenceSchemasText(reference));
  FDP_FUZZ_CHECK(record.dependenciesText() == referenceDependenciesText(reference));
  FDP_FUZZ_CHECK(bySets.schemasText() == record.schemasText());
  FDP_FUZZ_CHECK(bySets.dependenciesText() == record.dependenciesText());
  for (std::size_t i = 0; i < record.schemaCount(); ++i) {
    const fdp::AttributeSet schema = record.schema(i);
    FDP_FUZZ_CHECK(namesOf(schema) == reference.schemas[i]);
    // Names read from lines hold no comma, so the rendering splits back into the same set.
    FDP_FUZZ_CHECK(parser.splitAttributes(fdp::Decomposition::attributeSetText(schema)) == schema);
  }
  for (std::size_t i = 0; i < record.dependencyCount(); ++i) {
    const fdp::FunctionalDependency dependency = record.dependency(i);
    FDP_FUZZ_CHECK(namesOf(dependency.lhs) == reference.dependencies[i].lhs);
    FDP_FUZZ_CHECK(namesOf(dependency.rhs) == reference.dependencies[i].rhs);
    FDP_FUZZ_CHECK(parser.splitAttributes(fdp::Decomposition::attributeSetText(dependency.rhs)) ==
                   dependency.rhs);
  }

  std::set<std::string> distinct;
  for (const ref::Names& schema : reference.schemas) distinct.insert(schema.begin(), schema.end());
  for (const ref::Dependency& d : reference.dependencies) {
    distinct.insert(d.lhs.begin(), d.lhs.end());
    distinct.insert(d.rhs.begin(), d.rhs.end());
  }
  const bool small = reference.schemas.size() <= kSmall &&
                     reference.dependencies.size() <= kSmall && distinct.size() <= kSmall;

  const bool verdict = record.preservesDependencies();
  FDP_FUZZ_CHECK(bySets.preservesDependencies() == verdict);
  if (small) FDP_FUZZ_CHECK(verdict == reference.preservesDependencies());

  for (std::size_t i = 0; i < record.dependencyCount() && i < kClosureChecks; ++i) {
    checkClosure(record, reference, record.dependency(i).lhs, small);
  }
  for (std::size_t i = 0; i < record.schemaCount() && i < kClosureChecks; ++i) {
    checkClosure(record, reference, record.schema(i), small);
  }
  // Names the record has never seen stay in the closure as they are.
  checkClosure(record, reference, fdp::AttributeSet{"", "\x01unseen", "\xff"}, small);

  // A dependency whose right side is inside its left side is always preserved, so adding one
  // never changes the verdict; neither does repeating a dependency that is already there.
  if (record.dependencyCount() != 0 && record.dependencyCount() < 64) {
    fdp::FunctionalDependency first = record.dependency(0);
    fdp::Decomposition withTrivial;
    copyInto(record, withTrivial, true);
    fdp::AttributeSet part;
    if (!first.lhs.empty()) part.insert(first.lhs.names().back());
    withTrivial.addDependency(first.lhs, part);
    FDP_FUZZ_CHECK(withTrivial.preservesDependencies() == verdict);
    fdp::Decomposition onlyTrivial;
    copyInto(record, onlyTrivial, false);
    onlyTrivial.addDependency(first.lhs, first.lhs);
    onlyTrivial.addDependency(first.lhs, part);
    onlyTrivial.addDependency(first.rhs, first.rhs);
    FDP_FUZZ_CHECK(onlyTrivial.preservesDependencies());
    fdp::Decomposition repeated;
    copyInto(record, repeated, true);
    repeated.addDependency(first.lhs, first.rhs);
    FDP_FUZZ_CHECK(repeated.preservesDependencies() == verdict);
    if (small)
      FDP_FUZZ_CHECK(setOf(reference.closure(namesOf(first.lhs))) == record.closure(first.lhs));
  }
  return 0;
}
