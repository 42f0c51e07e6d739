// Chains of one-name schema steps, so that a long derivation along one is found without a walk.
// model/explain: fdexplain's certificates, as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"
#include "model/decomposition.h"

namespace fdp {

/// The step a->b of a schema of two names {a, b} whose closure of {a} holds b; with a side name
/// H (a hub on many left sides), of a schema {H, a, b} whose closure of {H, a} holds b. Names with
/// exactly one such step out, to a name with exactly one step in, follow each other in a chain;
/// every chain is stored at positions of its own, back to back. A name leads out of its chain's end
/// by its one step out, if it has one, into another chain. Steps are found by closure walks of a
/// bounded length each (a step not found is only a shortcut lost), so this is linear in the input.
class StepPaths {
 public:
  StepPaths(const Decomposition& record, std::span<const std::uint32_t> components,
            std::optional<AttributeId> side = std::nullopt);

  std::optional<AttributeId> side() const { return side_; }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  /// A stretch of one chain: the steps from position `from` up to position `to`.
  struct Stretch {
    std::size_t from, to;
  };
  /// The stretches from a name of `start` to `target`, each starting where the one before left
  /// its chain; empty when none was found within a few chains.
  std::vector<Stretch> find(std::span<const AttributeId> start, AttributeId target) const;

  /// One step of a path that search found: in `schema`, from {from} to {to}.
  struct Taken {
    AttributeId from, to;
    std::uint32_t schema;
  };
  /// A shortest path of steps from a name of `start` to `target` (not in `start`), looking at no
  /// more than about `most` names; empty when none was found. Only without a side. `components` is
  /// dependencyComponents of the record.
  std::vector<Taken> search(std::span<const AttributeId> start, AttributeId target,
                            std::span<const std::uint32_t> components, std::size_t most);

  std::size_t positions() const { return names_.size(); }
  AttributeId name(std::size_t position) const { return names_[position]; }
  /// The schema of the step into `position` from the one before it in its chain.
  std::uint32_t schemaInto(std::size_t position) const { return into_[position]; }
  /// The step out of a chain's last position: its schema and the position it leads to.
  std::uint32_t schemaOut(std::size_t position) const { return outSchema_[names_[position]]; }
  /// The end of the chain holding `position` (one past its last position).
  std::size_t chainEnd(std::size_t position) const { return ends_[chain_[position]]; }

 private:
  struct Step {
    AttributeId to;
    std::uint32_t schema;
  };
  std::optional<AttributeId> side_;
  CompressedIndex<Step> steps_;  // by name: every step out of it
  // One search: the names it met, and the step each was met by.
  StampedSet seen_;
  std::vector<std::pair<AttributeId, std::uint32_t>> cameBy_;
  std::vector<AttributeId> names_;        // by position
  std::vector<std::uint32_t> into_;       // by position
  std::vector<std::uint32_t> chain_;      // by position
  std::vector<std::size_t> ends_;         // by chain
  std::vector<std::size_t> position_;     // by name, kNone off every chain
  std::vector<AttributeId> out_;          // by name: its one step out, or itself
  std::vector<std::uint32_t> outSchema_;  // by name: that step's schema
};

}  // namespace fdp
