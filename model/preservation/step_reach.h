// Many preservation questions answered together over one-name schema steps, before any growth.
// Private to model/preservation.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "model/core/internal/compressed_index.h"
#include "model/decomposition.h"

namespace fdp {

/// The schemas holding each attribute, ascending.
CompressedIndex<std::uint32_t> schemasByAttribute(const Decomposition& record);

/// Proves dependencies preserved in bulk. The step graph has an edge a->b when a schema holding
/// a and b gains b in a step from {a}, that is, b lies in the closure of {a}; a right side that
/// the left side (with what follows from nothing) reaches in that graph is in Z. Left sides that
/// share names with many others (a hub H on every H,Ai->Ai+1) get a graph of their own, whose
/// steps start from the shared names and one more name, in the schemas holding them all.
/// Two names of a small schema (three or four names) form a pair node too: once both are in Z,
/// their schemas gain what the pair's closure holds of them, and the pair leads on to the pairs
/// it forms with what it gained, so chains of two-name steps (Ai,Ai+1->Ai+2) are walked as well.
/// The left side of three to eight names of a dependency that a small schema holds with one of its
/// right-side names is a window node, which gains like a pair; once there are windows, every node
/// leads on to the pairs and windows inside its names and its gains, so chains of k-name steps
/// (Ai,...,Ai+k-1->Ai+k) are paths of windows.
/// The questions are all known first, so they walk the graph together. Its strongly connected
/// components are cut into paths (a component that is another's only successor and has no other
/// predecessor follows it; a leaf, with one predecessor and no successor, takes that one's
/// place), so a right side on a left side's path below where that left side starts is reached
/// at once, and a chain is one node of the graph the bits walk. Equal
/// questions are asked once; the rest walk it 64 to a word, in one pass per batch: down from the
/// left sides, or up from the right sides when fewer right-side nodes than questions are left.
///
/// Only proofs come out: a dependency this does not prove is left to the growth, which is exact.
/// Edges are found by short closure walks (a bounded number of names each), so finding them is
/// linear in the input. Worst case: the passes cost O((paths + edges) * min(questions, right-side
/// paths) / 64) word operations, that of a transitive closure, for which no linear algorithm is
/// known; each batch skips the nodes outside the span between its left and right sides.
class StepReach {
 public:
  /// Bits run down from the left sides (forward) or up from the right sides (backward), one
  /// batch of left sides or of right-side names per pass; by default the way with fewer passes.
  enum class Direction { kCheaper, kForward, kBackward };

  StepReach(const Decomposition& record, const CompressedIndex<std::uint32_t>& schemasOf,
            Direction direction = Direction::kCheaper);

  /// The dependencies among `open` (none trivial, every right-side name in some schema) whose
  /// right sides the step graphs reach from their left sides, ascending.
  std::vector<std::uint32_t> prove(std::span<const std::uint32_t> open);

  /// An edge of the step graph, between attributes.
  struct Edge {
    std::uint32_t from, to;
  };

 private:
  void addEdges(std::span<const AttributeId> shared, std::span<const std::uint32_t> schemas,
                std::vector<Edge>& edges);
  /// Edges of pair nodes: two names of a small schema, both in Z, gain what their closure holds
  /// of the schemas holding both, and form pairs with it.
  void addPairEdges(std::vector<Edge>& edges);
  /// Nodes of the left sides of three or more names that small schemas hold: such a window, once
  /// in Z, gains what its closure holds of those schemas, like a pair. Then every node leads on to
  /// the windows and pairs that lie in its names and what it gained.
  void addWindowEdges(std::vector<Edge>& edges);
  /// The names of node `node` of the graph: one name, a pair or a window.
  std::span<const AttributeId> nodeNames(std::uint32_t node, AttributeId (&pair)[2]) const;
  bool shareSchema(AttributeId a, AttributeId b, std::span<const std::uint32_t> allowed) const;
  /// Sets proven[i] for the questions open[i] whose right sides `edges` reach.
  void reachTogether(const std::vector<Edge>& edges, std::span<const std::uint32_t> open,
                     std::vector<bool>& proven);

  const Decomposition& record_;
  const CompressedIndex<std::uint32_t>& schemasOf_;
  Direction direction_;
  std::vector<AttributeId> free_;  // in the closure of nothing and in some schema
  // The pairs of names of small schemas, ascending; pair k is node names + k of the graph.
  std::vector<std::pair<AttributeId, AttributeId>> pairs_;
  // The windows, ascending; window k is node names + pairs + k, its names windowNames_[
  // windowBegin_[k] .. windowBegin_[k+1]).
  std::vector<AttributeId> windowNames_;
  std::vector<std::uint32_t> windowBegin_{0};
  CompressedIndex<std::uint32_t> windowsOf_;  // per name, the windows holding it
  std::size_t windowCount() const { return windowBegin_.size() - 1; }
};

}  // namespace fdp
