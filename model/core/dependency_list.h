// Dependencies over attributes numbered in name order, the form every design analysis works on,
// and the record translated into it.
// model/core: names, the record's pieces, this one rule list, its name-order numbering (Rank)
// and the work budget; its building blocks are in model/core/internal/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/decomposition.h"

namespace fdp {

/// An attribute's position among all names of the input in ascending byte order, so that sorting
/// numbers sorts names and the numbering does not depend on the order of the input's lines.
using Rank = std::uint32_t;
using RankSet = std::vector<Rank>;  // ascending, no repeats

/// A list of dependencies stored back to back; each side ascending without repeats.
class DependencyList {
 public:
  /// Appends a dependency; both sides must be ascending without repeats.
  void add(std::span<const Rank> lhs, std::span<const Rank> rhs);
  std::size_t size() const { return lhsEnds_.size(); }
  bool empty() const { return lhsEnds_.empty(); }
  std::span<const Rank> lhs(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : rhsEnds_[i - 1];
    return {ranks_.data() + begin, lhsEnds_[i] - begin};
  }
  std::span<const Rank> rhs(std::size_t i) const {
    return {ranks_.data() + lhsEnds_[i], rhsEnds_[i] - lhsEnds_[i]};
  }
  /// The number of side entries over all dependencies: the size a closure is linear in.
  std::size_t entryCount() const { return ranks_.size(); }

 private:
  std::vector<Rank> ranks_;
  std::vector<std::size_t> lhsEnds_;
  std::vector<std::size_t> rhsEnds_;
};

/// The record with every name replaced by its rank: U is 0 .. names.size()-1.
struct RankedRecord {
  std::vector<std::string_view> names;  // by rank; views into the record's name table
  std::vector<RankSet> schemas;         // in input order
  DependencyList dependencies;          // F, in input order
};

RankedRecord rankRecord(const Decomposition& record);

/// True when every member of `part` is in `whole` (both ascending).
bool isSubset(std::span<const Rank> part, std::span<const Rank> whole);

/// A count of elementary steps that a search may spend before it gives up: the same input
/// always stops at the same point, whatever the machine.
struct WorkBudget {
  std::uint64_t limit = 0;
  std::uint64_t used = 0;
  /// Adds `work`; false once the total exceeds the limit.
  bool spend(std::uint64_t work) {
    used += work;
    return used <= limit;
  }
  bool exhausted() const { return used > limit; }
};

inline constexpr std::uint64_t kDefaultBudget = 20'000'000;

}  // namespace fdp
