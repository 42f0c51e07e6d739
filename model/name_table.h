// Interning of attribute names: each distinct name is stored once and known by a dense number.
// Private to model/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace fdp {

using AttributeId = std::uint32_t;

class NameTable {
 public:
  /// The number of the name, adding it when it is new. Numbers are dense, in order of first
  /// appearance.
  AttributeId intern(std::string_view name);
  std::optional<AttributeId> find(std::string_view name) const;
  /// Stays valid for the table's lifetime.
  std::string_view name(AttributeId id) const { return names_[id]; }
  std::size_t size() const { return names_.size(); }

  /// True when the name of a sorts before the name of b.
  bool less(AttributeId a, AttributeId b) const {
    // The first eight bytes as a big-endian number decide most comparisons without memcmp.
    if (prefixes_[a] != prefixes_[b]) return prefixes_[a] < prefixes_[b];
    return names_[a] < names_[b];
  }

 private:
  std::string_view store(std::string_view name);
  std::size_t slotOf(std::string_view name, std::uint32_t hash) const;
  void grow();

  std::vector<std::string_view> names_;
  std::vector<std::uint64_t> prefixes_;
  std::vector<std::uint64_t> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t freeSize_ = 0;
};

}  // namespace fdp
