// Sets of small numbers and per-number values that are emptied in constant time: each entry
// carries the stamp of the generation that wrote it, and starting a new generation makes every
// older entry stale. For the engines that start thousands of small computations over one index.
// model/core/internal: small building blocks of the engines, never needed by callers outside the
// model.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace fdp {

/// Values per number; an entry not written in the current generation reads as `T{}`.
template <class T>
class StampedValues {
 public:
  StampedValues() = default;
  explicit StampedValues(std::size_t size) : entries_(size) {}

  /// Makes every entry read as `T{}` again.
  void clear() {
    if (generation_ == std::numeric_limits<std::uint32_t>::max()) {
      // Once in four billion clears the stamps wrap around: wipe them for real.
      std::fill(entries_.begin(), entries_.end(), Entry{});
      generation_ = 0;
    }
    ++generation_;
  }
  void resize(std::size_t size) { entries_.resize(size); }
  std::size_t size() const { return entries_.size(); }

  bool isSet(std::size_t i) const {
    assert(i < entries_.size() && "an entry of the map");
    return entries_[i].generation == generation_;
  }
  T get(std::size_t i) const { return isSet(i) ? entries_[i].value : T{}; }
  void set(std::size_t i, T value) {
    assert(i < entries_.size() && "an entry of the map");
    entries_[i] = {generation_, value};
  }
  /// The entry for writing, reset to `fresh` first when it is stale.
  T& at(std::size_t i, T fresh = T{}) {
    if (!isSet(i)) set(i, fresh);
    return entries_[i].value;
  }

 private:
  struct Entry {
    std::uint32_t generation = 0;
    T value{};
  };
  std::vector<Entry> entries_;
  std::uint32_t generation_ = 1;  // entries start at generation 0: stale
};

/// A set of the numbers 0 .. size-1.
class StampedSet {
 public:
  StampedSet() = default;
  explicit StampedSet(std::size_t size) : stamps_(size, 0) {}

  /// Empties the set.
  void clear() {
    if (generation_ == std::numeric_limits<std::uint32_t>::max()) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      generation_ = 0;
    }
    ++generation_;
  }
  void resize(std::size_t size) { stamps_.resize(size, 0); }
  std::size_t size() const { return stamps_.size(); }

  bool contains(std::size_t i) const {
    assert(i < stamps_.size() && "a number below the set's size");
    return stamps_[i] == generation_;
  }
  /// True when `i` was not in the set before.
  bool insert(std::size_t i) {
    assert(i < stamps_.size() && "a number below the set's size");
    if (stamps_[i] == generation_) return false;
    stamps_[i] = generation_;
    return true;
  }
  /// insert() without a branch, for callers whose numbers are new or old at random: 1 when `i`
  /// was not in the set before, else 0.
  std::size_t add(std::size_t i) {
    assert(i < stamps_.size() && "a number below the set's size");
    const std::size_t fresh = stamps_[i] != generation_ ? 1 : 0;
    stamps_[i] = generation_;
    return fresh;
  }
  void erase(std::size_t i) {
    assert(i < stamps_.size() && "a number below the set's size");
    if (stamps_[i] == generation_) stamps_[i] = generation_ - 1;
  }

 private:
  std::vector<std::uint32_t> stamps_;
  std::uint32_t generation_ = 1;
};

}  // namespace fdp
