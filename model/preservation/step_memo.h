// What the preservation engine remembers between schema steps and between growths: the closures
// of the starts it stepped, the last long closure, and the last finished growth.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "model/core/internal/stamped_set.h"
#include "model/decomposition.h"

namespace fdp {

/// Per schema of at most kBits names and start inside it (bits in the schema's order): the names
/// of the schema in the closure of that start. Growths step the same few starts again and again;
/// kCapacity bounds the memory, and a full memo keeps what it has.
class StepClosures {
 public:
  static constexpr std::size_t kBits = 64;
  static constexpr std::size_t kCapacity = std::size_t{1} << 18;

  static bool fits(std::size_t schemaSize) { return schemaSize <= kBits; }
  /// The closure's bits, or null when the start was not remembered.
  const std::uint64_t* find(std::uint32_t schema, std::uint64_t from) const {
    const auto known = closures_.find({from, schema});
    return known == closures_.end() ? nullptr : &known->second;
  }
  void remember(std::uint32_t schema, std::uint64_t from, std::uint64_t closure) {
    assert((closure & from) == from && "a closure holds its start");
    if (closures_.size() < kCapacity) closures_.emplace(Key{from, schema}, closure);
  }

 private:
  struct Key {
    std::uint64_t from;
    std::uint32_t schema;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<std::uint64_t>{}(key.from * 0x9e3779b97f4a7c15u ^ key.schema);
    }
  };
  std::unordered_map<Key, std::uint64_t, KeyHash> closures_;
};

/// A closure kept for later: `members` is the closure of `start` (under the rules its owner
/// names). An empty start means nothing is kept.
struct KeptClosure {
  std::vector<AttributeId> start;
  StampedSet startSet;  // the names of start
  StampedSet members;

  void resize(std::size_t names) {
    startSet.resize(names);
    members.resize(names);
  }
  /// Replaces the start, keeping the members: for a start whose closure equals the old one's.
  void setStart(std::span<const AttributeId> from) {
    start.assign(from.begin(), from.end());
    startSet.clear();
    for (AttributeId a : from) startSet.insert(a);
  }
  void setMembers(std::span<const AttributeId> closure) {
    members.clear();
    for (AttributeId a : closure) members.insert(a);
  }
};

}  // namespace fdp
