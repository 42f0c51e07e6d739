/*
 * Reads a schema and dependency text into sets of names, decides whether the schemas preserve the
 * dependencies, and writes the text back with a verdict. Preservation rests on two nested
 * fixpoints: reachable() grows a set through the schemas and calls closure() for each gain. Both
 * only ever add names, so an unchanged size is enough to show that a pass did nothing.
 */
#include "tests/reference/reference_decomposition.h"

#include <sstream>

namespace fdp::reference {

Names intersection(const Names& a, const Names& b) {
  Names result;
  for (const std::string& name : a) {
    if (b.count(name) != 0) result.insert(name);
  }
  return result;
}

// Passes repeat because a rule may fire only after a later one in the list. With B->C before A->B,
// starting from {A}, the first pass adds B, the second adds C and the third adds nothing.
Names ReferenceDecomposition::closure(const Names& x) const {
  Names result = x;
  for (;;) {
    const std::size_t before = result.size();
    for (const Dependency& d : dependencies) {
      bool applies = true;
      for (const std::string& name : d.lhs) applies = applies && result.count(name) != 0;
      if (applies) result.insert(d.rhs.begin(), d.rhs.end());
    }
    if (result.size() == before) return result;
  }
}

// Each gain uses the closure under all dependencies but is cut back to one schema. This gives what
// the projected dependencies derive without computing any projection. A gain in a late schema can
// help an earlier one, hence the outer loop.
Names ReferenceDecomposition::reachable(const Names& lhs) const {
  Names z = lhs;
  for (;;) {
    const std::size_t before = z.size();
    for (const Names& schema : schemas) {
      const Names gained = intersection(closure(intersection(z, schema)), schema);
      z.insert(gained.begin(), gained.end());
    }
    if (z.size() == before) return z;
  }
}

bool ReferenceDecomposition::preserves(const Dependency& dependency) const {
  const Names z = reachable(dependency.lhs);
  for (const std::string& name : dependency.rhs) {
    if (z.count(name) == 0) return false;
  }
  return true;
}

bool ReferenceDecomposition::preservesDependencies() const {
  for (const Dependency& d : dependencies) {
    if (!preserves(d)) return false;
  }
  return true;
}

// The result always has at least one name: empty text gives the set of the empty name, and "A,,B"
// gives A, the empty name and B. Blanks are kept and repeated names collapse.
Names splitNames(const std::string& text) {
  Names names;
  std::string::size_type start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    names.insert(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

std::string namesText(const Names& names) {
  std::string text;
  for (const std::string& name : names) text += name + ",";
  if (!text.empty()) text.pop_back();
  return text;
}

ReferenceDecomposition readInput(std::istream& in) {
  ReferenceDecomposition record;
  std::string line;
  while (std::getline(in, line) && !line.empty()) record.schemas.push_back(splitNames(line));
  // The empty line that ended the schemas is already consumed. Further empty lines are
  // dependencies here.
  while (std::getline(in, line)) {
    // A line without an arrow still counts as a dependency, with the empty name on both sides.
    // "A->B->C" is cut into "A" and "B->C".
    const auto arrow = line.find("->");
    const std::string left = arrow == std::string::npos ? "" : line.substr(0, arrow);
    const std::string right = arrow == std::string::npos ? "" : line.substr(arrow + 2);
    record.dependencies.push_back({splitNames(left), splitNames(right)});
  }
  return record;
}

ReferenceDecomposition parseInput(const std::string& input) {
  std::istringstream in(input);
  return readInput(in);
}

std::string recordText(const ReferenceDecomposition& record) {
  std::string report;
  for (const Names& schema : record.schemas) report += namesText(schema) + "\n";
  report += "\n";
  for (const Dependency& d : record.dependencies) {
    report += namesText(d.lhs) + "->" + namesText(d.rhs) + "\n";
  }
  report += "\n";
  return report;
}

std::string reportFor(const std::string& input) {
  const ReferenceDecomposition record = parseInput(input);
  return recordText(record) +
         (record.preservesDependencies() ? "fuggosegorzo\n" : "nem fuggosegorzo\n");
}

}  // namespace fdp::reference
