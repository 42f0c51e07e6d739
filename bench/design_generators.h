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

/// A universal relation over `n` entities: entity i has Ei_id, Ei_code and `attributes` more
/// names, with Ei_id->Ei_code and every other name of the entity, and Ei_code->Ei_id. The one
/// schema holds every name; its 2^n keys take an id or a code of each entity, so Ei_id is a
/// proper part of a key and Ei_id->Ei_a1 breaks 2NF.
std::string universalInput(int n, int attributes);

/// One schema A0,...,A(n-1) holding the chain A0->A1->...->A(n-1): in 2NF, not in 3NF.
std::string chainInput(int n);

/// `windows` schemas of 20 names each, the windows of one chain A0->A1->... starting at A0, A1,
/// and so on.
std::string chainWindowsInput(int windows);

/// One schema of `n` names and no dependency: in BCNF, whatever its size.
std::string unrelatedInput(int n);

/// "pairs", "matching", "scaled-wide", "universal" (n entities of 62 names beside the id and the
/// code: 5 give 320 names and 32 keys), "chain", "chain-windows" and "unrelated" by size, then
/// every shared family; empty for an unknown one.
std::string designFamilyInput(const std::string& family, int size);

}  // namespace fdp::bench
