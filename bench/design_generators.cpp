#include "bench/design_generators.h"

#include <algorithm>

#include "bench/generators.h"

namespace fdp::bench {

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
  shape.schemas = std::max(1, dependencies / 10);
  shape.poolSize = std::max(shape.namesPerSchema, dependencies);
  return embeddedInput(shape, false);
}

std::string designFamilyInput(const std::string& family, int size) {
  if (family == "pairs") return pairsInput(size);
  if (family == "matching") return matchingInput(size);
  if (family == "scaled-wide") return scaledWideInput(size);
  return familyInput(family, size, false, 1);
}

}  // namespace fdp::bench
