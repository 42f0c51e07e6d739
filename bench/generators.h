// Whole input texts of chosen shapes and sizes, for benchmarks and tests. Every family comes
// preserved; its lost variant adds one schema holding only a fresh name and, last, one dependency
// that needs that name, which no schema can derive, so the test must check everything before it.
#pragma once

#include <cstdint>
#include <string>

namespace fdp::bench {

/// The name that lost variants add alone in a schema; no family uses it otherwise.
inline constexpr const char* kLostName = "Z";

/// Schemas {Ai,Ai+1} for i < n; dependencies Ai->Ai+1 for i = n-1 down to 1, then An->A1.
/// Every attribute's closure is all n attributes. n >= 2.
std::string cycleInput(int n, bool lost);

/// Schemas {B,Ai,Ai+1} for i < n; dependencies B,Ai->Ai+1 for i = n-1 down to 1, then B,An->A1.
/// The closure of {B,Ai} is B and all n attributes. n >= 2.
std::string hubInput(int n, bool lost);

struct EmbeddedShape {
  int dependencies = 1000;
  int schemas = 100;
  int namesPerSchema = 10;
  int poolSize = 1000;  // names A1..A<poolSize>; schemas overlap when smaller than the sum
  int maxLhs = 3;
  int maxRhs = 2;
  std::uint32_t seed = 1;
};

/// Random schemas of distinct names drawn from the pool; every dependency (sides of 1 to maxLhs
/// and 1 to maxRhs names) lies inside one random schema, so each is preserved by that schema alone.
/// The same shape always gives the same text.
std::string embeddedInput(const EmbeddedShape& shape, bool lost);

/// The embedded family at scale: 100,000 dependencies over 10,000 schemas of 30 names, about
/// 8 MB of text.
EmbeddedShape wideShape(std::uint32_t seed = 1);
std::string wideInput(std::uint32_t seed, bool lost);

/// A few lines as in a textbook exercise, preserved.
std::string textbookInput();

/// The text of a family by name ("cycle", "hub", "embedded" with size as its dependency count,
/// "wide" ignoring size, "textbook" ignoring size and lost); empty for an unknown family.
std::string familyInput(const std::string& family, int size, bool lost, std::uint32_t seed);

}  // namespace fdp::bench
