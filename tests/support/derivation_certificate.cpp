// Derivations replayed with the reference's closure, citations followed to their end.
#include "tests/support/derivation_certificate.h"

#include <algorithm>
#include <utility>

namespace fdp::test_support {
namespace {

using reference::Names;
using Kind = ClaimedCertificate::Kind;
using By = CertificateStep::By;

bool contains(const Names& outer, const Names& inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

// Checks one step by itself and returns an empty string when it holds. Whether its start was
// reached and its gains are new depends on earlier steps, so derivationFault tests that.
std::string stepFault(const reference::ReferenceDecomposition& record,
                      const std::vector<ClaimedCertificate>& dependencies,
                      const std::vector<ClaimedCertificate>& lemmas, const CertificateStep& step) {
  switch (step.by) {
    case By::kSchema: {
      if (step.number >= record.schemas.size()) return "no such schema";
      const Names& schema = record.schemas[step.number];
      if (!contains(schema, step.from) || !contains(schema, step.gained)) {
        return "leaves its schema";
      }
      if (!contains(record.closure(step.from), step.gained)) return "gains what it cannot";
      return "";
    }
    case By::kDependency: {
      if (step.number >= dependencies.size()) return "cites no such dependency";
      const ClaimedCertificate& cited = dependencies[step.number];
      // Asks the reference, not the claimed kind, so marking a lost dependency as derived does not
      // make it citable.
      if (!record.preserves({cited.lhs, cited.rhs})) return "cites a lost dependency";
      // The start must be the whole left side, while the gain may be part of the right: citing AB
      // -> CD from {A, B} to gain {C} passes, from {A} alone it fails.
      if (step.from != cited.lhs || !contains(cited.rhs, step.gained)) {
        return "does not use the dependency it cites";
      }
      return "";
    }
    case By::kLemma: {
      // Whether the lemma itself holds is settled by certificatesFault, which replays each lemma.
      if (step.number >= lemmas.size()) return "cites no such lemma";
      const ClaimedCertificate& cited = lemmas[step.number];
      if (step.from != cited.lhs || !contains(cited.rhs, step.gained)) {
        return "does not use the lemma it cites";
      }
      return "";
    }
  }
  return "";
}

// Replays the steps in order from the left side. For A -> C, step 1 gaining B from A and step 2
// gaining C from B leave nothing unused: step 2 starts from B, and C is in the right side. If step
// 1 also gained D, the answer would be "step 1: not pruned: D".
std::string derivationFault(const reference::ReferenceDecomposition& record,
                            const std::vector<ClaimedCertificate>& dependencies,
                            const std::vector<ClaimedCertificate>& lemmas,
                            const ClaimedCertificate& claim) {
  // A right side inside the left one can never pass as derived: the last step must gain a name
  // that is both new and in the right side.
  if (claim.steps.empty()) return "no steps";
  Names z = claim.lhs;
  for (std::size_t i = 0; i < claim.steps.size(); ++i) {
    const CertificateStep& step = claim.steps[i];
    const std::string at = "step " + std::to_string(i + 1) + ": ";
    if (const std::string fault = stepFault(record, dependencies, lemmas, step); !fault.empty()) {
      return at + fault;
    }
    if (!contains(z, step.from)) return at + "starts from names not reached";
    if (step.gained.empty()) return at + "gains nothing";
    for (const std::string& name : step.gained) {
      if (z.count(name) != 0) return (at + "gains twice: ").append(name);
      bool used = claim.rhs.count(name) != 0;
      for (std::size_t later = i + 1; later < claim.steps.size() && !used; ++later) {
        used = claim.steps[later].from.count(name) != 0;
      }
      if (!used) return (at + "not pruned: ").append(name);
    }
    // Added only after the tests, so a step cannot start from its own gains.
    z.insert(step.gained.begin(), step.gained.end());
  }
  if (!contains(z, claim.rhs)) return "the steps fall short of the right side";
  return "";
}

// Depth-first over citations: `next(node)` lists what a node cites. A node on the stack cited
// again closes a circle.
template <class Next>
std::string circleFault(std::size_t nodes, Next next, const auto& name) {
  // kActive marks nodes on the stack, kDone those whose citations have all been followed. Meeting
  // a kDone node again is no circle: two lemmas may both cite a third.
  enum : char { kOpen, kActive, kDone };
  std::vector<char> state(nodes, kOpen);
  for (std::size_t root = 0; root < nodes; ++root) {
    if (state[root] != kOpen) continue;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{root, 0}};
    state[root] = kActive;
    while (!stack.empty()) {
      // The node and the index of its next citation. `next` runs again at each return to the node,
      // so it has to give the same list each time.
      auto& [node, at] = stack.back();
      const std::vector<std::size_t> cited = next(node);
      if (at == cited.size()) {
        state[node] = kDone;
        stack.pop_back();
        continue;
      }
      // Advanced before the push below, which may move the stack's storage and leave `node` and
      // `at` dangling.
      const std::size_t c = cited[at++];
      if (state[c] == kActive) return name(node) + " cites in a circle";
      if (state[c] == kOpen) {
        state[c] = kActive;
        stack.push_back({c, 0});
      }
    }
  }
  return "";
}

}  // namespace

std::string certificatesFault(const reference::ReferenceDecomposition& record,
                              const std::vector<ClaimedCertificate>& dependencies,
                              const std::vector<ClaimedCertificate>& lemmas,
                              std::vector<Names>* derivable) {
  const auto name = [&dependencies](std::size_t node) {
    return node < dependencies.size() ? "dependency " + std::to_string(node + 1)
                                      : "lemma " + std::to_string(node - dependencies.size() + 1);
  };
  // Dependencies first, then lemmas, in one graph of citations.
  const auto cites = [&](std::size_t node) {
    const ClaimedCertificate& claim =
        node < dependencies.size() ? dependencies[node] : lemmas[node - dependencies.size()];
    std::vector<std::size_t> out;
    // Citations of nothing are told by the replay below.
    for (const CertificateStep& step : claim.steps) {
      // circleFault uses these numbers as indexes into its states, so one out of range must not
      // reach it.
      if (step.by == By::kDependency && step.number < dependencies.size()) {
        out.push_back(step.number);
      }
      if (step.by == By::kLemma && step.number < lemmas.size()) {
        out.push_back(dependencies.size() + step.number);
      }
    }
    return out;
  };
  // Needed besides the replay: two lemmas citing each other could both pass it, as a step only has
  // to match the sides of the lemma it cites.
  if (std::string fault = circleFault(dependencies.size() + lemmas.size(), cites, name);
      !fault.empty()) {
    return fault;
  }

  for (std::size_t d = 0; d < dependencies.size(); ++d) {
    if (dependencies[d].kind != Kind::kDerived) continue;
    const std::string fault = derivationFault(record, dependencies, lemmas, dependencies[d]);
    if (!fault.empty()) return name(d) + ", " + fault;
  }
  for (std::size_t k = 0; k < lemmas.size(); ++k) {
    const std::string fault = derivationFault(record, dependencies, lemmas, lemmas[k]);
    if (!fault.empty()) return name(dependencies.size() + k) + ", " + fault;
  }
  // Derivable sets: each a lost one's, citing only lost ones, never in a circle.
  for (std::size_t d = 0; d < dependencies.size(); ++d) {
    // Range and kind are settled for every link before setCites runs, because circleFault and the
    // chains below use the numbers as indexes.
    const auto& of = dependencies[d].derivableOf;
    if (!of) continue;
    if (dependencies[d].kind != Kind::kLost) return name(d) + " cites a derivable set unasked";
    if (*of >= dependencies.size() || dependencies[*of].kind != Kind::kLost) {
      return name(d) + " cites the derivable set of no lost dependency";
    }
  }
  const auto setCites = [&](std::size_t d) {
    const auto& of = dependencies[d].derivableOf;
    return of ? std::vector<std::size_t>{*of} : std::vector<std::size_t>{};
  };
  if (std::string fault = circleFault(dependencies.size(), setCites, name); !fault.empty()) {
    return fault + " of derivable sets";
  }
  std::vector<Names> whole(dependencies.size());
  std::vector<char> known(dependencies.size(), 0);
  for (std::size_t root = 0; root < dependencies.size(); ++root) {
    if (dependencies[root].kind != Kind::kLost) continue;
    std::vector<std::size_t> chain;  // root, what it cites, what that cites, ...
    // Ends because circles are ruled out; it also stops at a dependency whose whole set was built
    // for an earlier root.
    for (std::size_t d = root; !known[d];) {
      chain.push_back(d);
      if (!dependencies[d].derivableOf) break;
      d = *dependencies[d].derivableOf;
    }
    // Built from the far end back, so a cited set is whole before it is added. If 0 cites 2 and 2
    // cites 4, the chain 0, 2, 4 is filled as 4, 2, 0.
    for (std::size_t i = chain.size(); i-- > 0;) {
      const ClaimedCertificate& claim = dependencies[chain[i]];
      Names set = claim.derivable;
      if (claim.derivableOf) {
        const Names& cited = whole[*claim.derivableOf];
        set.insert(cited.begin(), cited.end());
      }
      whole[chain[i]] = std::move(set);
      known[chain[i]] = 1;
    }
  }
  for (std::size_t d = 0; d < dependencies.size(); ++d) {
    if (dependencies[d].kind != Kind::kLost) continue;
    if (whole[d] != record.reachable(dependencies[d].lhs)) {
      return name(d) + ": its derivable set is not the growth from its left side";
    }
  }
  // Handed over only when everything held; entries of dependencies that are not lost stay empty.
  if (derivable) *derivable = std::move(whole);
  return "";
}

}  // namespace fdp::test_support
