/*
 * Builds whole input texts for the design benchmarks: schema lines, an empty line, then dependency
 * lines. Where each pair or entity adds to both parts, the builder collects names and dependencies
 * in two strings during one loop and joins them at the end. designFamilyInput picks a builder by
 * name and hands any other name to the shared familyInput, whose empty result marks an unknown
 * family.
 */
#include "bench/design_generators.h"

#include <algorithm>

#include "bench/generators.h"

namespace fdp::bench {

// For n = 2 the schema A1,B1,A2,B2 has the four keys {A1,A2}, {A1,B2}, {B1,A2} and {B1,B2}.
std::string pairsInput(int n) {
  std::string text, dependencies;
  for (int i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    if (i != 1) text += ',';
    text.append("A").append(number).append(",B").append(number);
    dependencies.append("A").append(number).append("->B").append(number).append("\n");
    dependencies.append("B").append(number).append("->A").append(number).append("\n");
  }
  return text + "\n\n" + dependencies;
}

std::string matchingInput(int n) {
  std::string text = "C", dependencies;
  for (int i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    text.append(",A").append(number).append(",B").append(number);
    dependencies.append("A").append(number).append(",B").append(number).append("->C\n");
    dependencies.append("C->A").append(number).append(",B").append(number).append("\n");
  }
  return text + "\n\n" + dependencies;
}

std::string scaledWideInput(int dependencies, std::uint32_t seed) {
  EmbeddedShape shape = wideShape(seed);
  shape.dependencies = dependencies;
  // embeddedInput draws an index below schemas, so there must be at least one: 5 dependencies
  // divide to 0 and are raised to 1.
  shape.schemas = std::max(1, dependencies / 10);
  // The pool must hold at least namesPerSchema names, or embeddedInput would search without end
  // for another distinct one.
  shape.poolSize = std::max(shape.namesPerSchema, dependencies);
  return embeddedInput(shape, false);
}

std::string universalInput(int n, int attributes) {
  std::string text, dependencies;
  for (int i = 1; i <= n; ++i) {
    std::string entity = "e";
    entity.append(std::to_string(i)).append("_");
    if (i != 1) text += ',';
    text.append(entity).append("id,").append(entity).append("code");
    dependencies.append(entity).append("id->").append(entity).append("code");
    for (int a = 1; a <= attributes; ++a) {
      text.append(",").append(entity).append("a").append(std::to_string(a));
      dependencies.append(",").append(entity).append("a").append(std::to_string(a));
    }
    // The leading newline closes the id line, which the inner loop was still extending.
    dependencies.append("\n").append(entity).append("code->").append(entity).append("id\n");
  }
  return text + "\n\n" + dependencies;
}

namespace {

std::string chainNames(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i) {
    if (i != from) text += ',';
    text.append("A").append(std::to_string(i));
  }
  return text;
}

std::string chainDependencies(int names) {
  std::string text;
  for (int i = 0; i + 1 < names; ++i) {
    text.append("A").append(std::to_string(i)).append("->A").append(std::to_string(i + 1));
    text += '\n';
  }
  return text;
}

}  // namespace

std::string chainInput(int n) { return chainNames(0, n) + "\n\n" + chainDependencies(n); }

std::string chainWindowsInput(int windows) {
  constexpr int kWidth = 20;
  std::string text;
  for (int w = 0; w < windows; ++w) text.append(chainNames(w, kWidth)).append("\n");
  // The last window starts at A(windows-1) and ends kWidth - 1 names further on. Three windows end
  // at A21, so the chain has 22 names and 21 dependencies.
  return text + "\n" + chainDependencies(windows + kWidth - 1);
}

std::string unrelatedInput(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    if (i != 1) text += ',';
    text.append("N").append(std::to_string(i));
  }
  return text + "\n\n";
}

std::string designFamilyInput(const std::string& family, int size) {
  if (family == "pairs") return pairsInput(size);
  if (family == "matching") return matchingInput(size);
  if (family == "scaled-wide") return scaledWideInput(size);
  if (family == "universal") return universalInput(size, 62);
  if (family == "chain") return chainInput(size);
  if (family == "chain-windows") return chainWindowsInput(size);
  if (family == "unrelated") return unrelatedInput(size);
  return familyInput(family, size, false, 1);
}

}  // namespace fdp::bench
