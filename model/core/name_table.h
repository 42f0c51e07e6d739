// Interning of attribute names: each distinct name is stored once and known by a dense number.
// Private to model/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/core/internal/large_allocator.h"

namespace fdp {

using AttributeId = std::uint32_t;

class NameTable {
 public:
  /// The number of the name, adding it when it is new. Numbers are dense, in order of first
  /// appearance.
  AttributeId intern(std::string_view name);
  /// Interns every name, writing their numbers to ids and their prefixOf to prefixes (both sized
  /// like names). Looking the slots up for a whole line at once lets their cache misses overlap.
  void internAll(std::span<const std::string_view> names, std::span<AttributeId> ids,
                 std::span<std::uint64_t> prefixes);
  std::optional<AttributeId> find(std::string_view name) const;
  /// Starts loading the slot of the name, so that interning it next waits less; a caller with
  /// several tables to look up in lets their cache misses overlap.
  void prefetch(std::string_view name) const;
  /// Stays valid for the table's lifetime.
  std::string_view name(AttributeId id) const { return names_[id]; }
  std::size_t size() const { return names_.size(); }

  /// The first eight bytes of a name as a big-endian number, zeros after its end: names whose
  /// prefixes differ sort as their prefixes do.
  static std::uint64_t prefixOf(std::string_view name);

  /// True when the name of a sorts before the name of b.
  bool less(AttributeId a, AttributeId b) const {
    if (prefixes_[a] != prefixes_[b]) return prefixes_[a] < prefixes_[b];
    return names_[a] < names_[b];
  }

 private:
  // An open-addressing table of our own rather than absl::flat_hash_map: interning the 1.1 million
  // names of the wide input takes 36.5 ms here against 123 ms through Abseil's map (CPU-time
  // medians of 9, fdp_name_table_bench). A slot holds the prefix, a tag of hash bits and length,
  // and the number: a name of up to eight bytes is recognised from its slot alone.
  struct Slot {
    std::uint64_t prefix = 0;
    std::uint32_t tag = 0;
    std::uint32_t idPlusOne = 0;  // zero marks an empty slot
  };

  std::string_view store(std::string_view name);
  std::size_t slotOf(std::string_view name, std::uint32_t hash, std::uint64_t prefix) const;
  AttributeId intern(std::string_view name, std::uint32_t hash, std::uint64_t prefix);
  std::vector<std::uint32_t> hashScratch_;
  void grow();

  LargeVector<std::string_view> names_;
  LargeVector<std::uint64_t> prefixes_;
  LargeVector<std::uint32_t> hashes_;
  LargeVector<Slot> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t freeSize_ = 0;
};

}  // namespace fdp
