// Inputs shaped for the design analyses: many keys, cycles, every normal form; and the same
// input with its lines shuffled.
#pragma once

#include <random>
#include <string>

namespace fdp::test_support {

/// Up to `names` single-letter names; dependencies drawn from pairs that determine each other
/// (many keys), chains and cycles, and random sides; a few schemas of random names.
std::string designInput(std::mt19937& random, int names);

/// The same schema and dependency lines in another order, sections kept apart.
std::string shuffledLines(const std::string& input, std::mt19937& random, bool schemasToo = true);

}  // namespace fdp::test_support
