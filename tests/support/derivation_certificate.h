// Checks fdexplain's derivations, lemmas and citations without trusting the code that made them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/reference/reference_decomposition.h"

namespace fdp::test_support {

/// One step of a derivation: inside schema `number`, or citing dependency or lemma `number`
/// (all 0-based), `from` (all reached before) derives `gained`.
struct CertificateStep {
  enum class By { kSchema, kDependency, kLemma };
  By by = By::kSchema;
  std::size_t number = 0;
  reference::Names from;
  reference::Names gained;
};

/// What a certificate claims about one input dependency, or a lemma (then `derived`).
struct ClaimedCertificate {
  enum class Kind { kOther, kDerived, kLost };
  Kind kind = Kind::kOther;
  reference::Names lhs;
  reference::Names rhs;
  std::vector<CertificateStep> steps;      // kDerived
  reference::Names derivable;              // kLost: the names listed
  std::optional<std::size_t> derivableOf;  // kLost: the dependency whose derivable set it adds to
};

/// Replays every derivation of the dependencies and the lemmas from its left side: a schema
/// step's schema holds its names and it gains only what the closure of its start holds; a cited
/// step starts from the whole left side of a preserved dependency or of a lemma and gains part of
/// its right side; every step gains something new that the right side or a later step uses, and
/// the steps reach the right side. Citations, of steps and of derivable sets, never go round in a
/// circle, and a lost dependency's derivable set, with what it cites, is the reference's growth.
/// Fills `derivable` with each lost dependency's whole derivable set. Empty when all hold;
/// otherwise says what fails.
std::string certificatesFault(const reference::ReferenceDecomposition& record,
                              const std::vector<ClaimedCertificate>& dependencies,
                              const std::vector<ClaimedCertificate>& lemmas,
                              std::vector<reference::Names>* derivable = nullptr);

}  // namespace fdp::test_support
