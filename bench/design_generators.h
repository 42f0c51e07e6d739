// Input families for the design benchmarks, beside the shared ones: one with exponentially many
// keys, and the wide family at any size.
#pragma once

#include <cstdint>
#include <string>

namespace fdp::bench {

/// One schema of all 2n names; dependencies Ai->Bi and Bi->Ai for i = 1..n: 2^n keys, each
/// holding one name of every pair.
std::string pairsInput(int n);

/// One schema {C, A1, B1, ..., An, Bn}; dependencies Ai,Bi->C and C->Ai,Bi: n + 1 keys ({C} and
/// each pair), in BCNF, but 2^n maximal non-superkeys (one name of every pair), and every pair
/// of names is derived from the rest, so no shortcut settles it.
std::string matchingInput(int n);

/// The wide family's shape at `dependencies` dependencies: a tenth as many schemas of 30 names
/// drawn from a pool of that many names, left sides of 1 to 4 and right sides of 1 to 10 names
/// inside one schema. At 100,000 it is the wide family itself.
std::string scaledWideInput(int dependencies, std::uint32_t seed = 1);

/// "pairs", "matching" and "scaled-wide" by size, then every shared family; empty for an unknown
/// one.
std::string designFamilyInput(const std::string& family, int size);

}  // namespace fdp::bench
