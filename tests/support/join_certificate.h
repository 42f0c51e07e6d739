// Checks a lossless-join certificate without trusting the code that made it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/reference/reference_decomposition.h"

namespace fdp::test_support {

/// A lossy certificate: one row per schema over the universe in name order, 0 the distinguished
/// symbol. Empty when it holds: every dependency is satisfied, each schema's projection holds the
/// distinguished row's (so the join holds that row), and no row is distinguished everywhere.
/// Otherwise says what fails.
std::string lossyCertificateFault(const reference::ReferenceDecomposition& record,
                                  const std::vector<std::vector<std::uint32_t>>& table);

/// One step of a growth: inside `schema`, `from` (all reached before) derives `gained`.
struct GrowthStep {
  std::size_t schema = 0;
  reference::Names from;
  reference::Names gained;
};

/// A lossless certificate: from schema `row` the steps reach the whole universe, each step's
/// names lying in its schema, starting inside what is reached and gaining only what the closure
/// of its start holds. Empty when it holds; otherwise says what fails.
std::string growthCertificateFault(const reference::ReferenceDecomposition& record, std::size_t row,
                                   const std::vector<GrowthStep>& steps);

}  // namespace fdp::test_support
