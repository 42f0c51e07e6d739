// A slow, obviously correct model to test the fast one against: sets of strings copied at every
// step, closure by repeated passes, preservation by growing Z through the schemas in list order.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fdp::reference {

using Names = std::set<std::string>;

struct Dependency {
  Names lhs;
  Names rhs;
};

struct ReferenceDecomposition {
  std::vector<Names> schemas;
  std::vector<Dependency> dependencies;

  Names closure(const Names& x) const;
  /// Z grown from the left side through the schemas until no schema adds anything.
  Names reachable(const Names& lhs) const;
  bool preserves(const Dependency& dependency) const;
  bool preservesDependencies() const;
};

Names intersection(const Names& a, const Names& b);
Names splitNames(const std::string& text);
std::string namesText(const Names& names);

/// Reads an input the slow way, line by line with std::getline: schema lines up to the first
/// empty line, then dependency lines, each cut at its first arrow.
ReferenceDecomposition readInput(std::istream& in);
ReferenceDecomposition parseInput(const std::string& input);
/// The schema and dependency blocks of the report, each ending in an empty line; no verdict.
std::string recordText(const ReferenceDecomposition& record);
/// The whole report for an input text, verdict included.
std::string reportFor(const std::string& input);

}  // namespace fdp::reference
