// Lists per key stored back to back: one array of values and one of offsets. Used wherever the
// model needs "the dependencies using an attribute" or "the schemas holding an attribute".
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fdp {

template <class Value = std::uint32_t>
class CompressedIndex {
 public:
  CompressedIndex() = default;

  /// Builds the lists of keys 0 .. keyCount-1. `forEach(emit)` must call `emit(key, value)` for
  /// every entry, and must do so identically each time: it runs twice, once to count and once to
  /// fill. Each list keeps its values in the order they were emitted.
  template <class ForEach>
  static CompressedIndex build(std::size_t keyCount, ForEach forEach) {
    CompressedIndex index;
    index.begin_.assign(keyCount + 1, 0);
    forEach([&index](std::size_t key, Value) {
      assert(key + 1 < index.begin_.size() && "a key below keyCount");
      ++index.begin_[key + 1];
    });
    for (std::size_t k = 1; k <= keyCount; ++k) index.begin_[k] += index.begin_[k - 1];
    index.values_.resize(index.begin_[keyCount]);
    std::vector<std::size_t> fill(index.begin_.begin(), index.begin_.end() - 1);
    forEach([&index, &fill](std::size_t key, Value value) {
      assert(fill[key] < index.begin_[key + 1] && "the second pass emits what the first counted");
      index.values_[fill[key]++] = value;
    });
    return index;
  }

  /// The values of `key` in the order they were emitted; empty for a key without values.
  std::span<const Value> operator[](std::size_t key) const {
    assert(key + 1 < begin_.size() && "a key below keyCount");
    return {values_.data() + begin_[key], begin_[key + 1] - begin_[key]};
  }
  std::size_t keyCount() const { return begin_.empty() ? 0 : begin_.size() - 1; }
  /// The number of values over all keys.
  std::size_t size() const { return values_.size(); }

 private:
  std::vector<std::size_t> begin_;  // one more than the keys: list k is [begin_[k], begin_[k+1])
  std::vector<Value> values_;
};

}  // namespace fdp
