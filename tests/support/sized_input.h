// Seeded random inputs of a chosen size over many names, for checks that need inputs of some
// kilobytes (the lossless join's memory bound, whole-run checks).
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace fdp::test_support {

/// An input of about `bytes` bytes: half schema lines, half dependency lines. The shape (size of
/// the name pool, number and width of schemas, sides of dependencies, whether dependencies use
/// only names that schemas hold) is drawn at random too.
std::string sizedRandomInput(std::mt19937& random, std::size_t bytes);

}  // namespace fdp::test_support
