// The keys of one schema under dependencies that reach outside it. No cover of the schema's own
// dependencies is needed (it can be exponential): keys and maximal non-superkeys are found
// together, each round's keys being the minimal sets that meet the complement of every maximal
// non-superkey found so far, until every such set is a superkey.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/core/dependency_list.h"

namespace fdp {

/// A set of a schema's names in `Words` words: member i is the schema's i-th name. One word
/// serves schemas of up to 64 names; ordered as the number the bits spell.
template <std::size_t Words>
class SchemaSet {
 public:
  static constexpr std::size_t kCapacity = 64 * Words;

  constexpr SchemaSet() = default;
  static SchemaSet single(std::size_t i) {
    assert(i < kCapacity && "a place in the schema");
    SchemaSet s;
    s.words_[i / 64] = std::uint64_t{1} << (i % 64);
    return s;
  }
  /// The first `n` names.
  static SchemaSet first(std::size_t n) {
    assert(n <= kCapacity && "the schema fits the set");
    SchemaSet s;
    for (std::size_t w = 0; w < Words && n != 0; ++w) {
      const std::size_t here = n < 64 ? n : 64;
      s.words_[w] = here == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << here) - 1;
      n -= here;
    }
    return s;
  }

  bool empty() const {
    for (std::uint64_t w : words_) {
      if (w != 0) return false;
    }
    return true;
  }
  bool contains(std::size_t i) const {
    assert(i < kCapacity && "a place in the schema");
    return (words_[i / 64] >> (i % 64) & 1) != 0;
  }
  bool intersects(const SchemaSet& o) const { return !(*this & o).empty(); }
  bool isSubsetOf(const SchemaSet& o) const { return (*this - o).empty(); }
  std::size_t size() const {
    std::size_t n = 0;
    for (std::uint64_t w : words_) n += static_cast<std::size_t>(std::popcount(w));
    return n;
  }
  /// The smallest member; the set must not be empty.
  std::size_t lowest() const {
    assert(!empty() && "an empty set has no smallest member");
    std::size_t w = 0;
    while (words_[w] == 0) ++w;
    return 64 * w + static_cast<std::size_t>(std::countr_zero(words_[w]));
  }
  /// Calls f(i) for every member, ascending.
  template <class F>
  void forEach(F f) const {
    for (std::size_t w = 0; w < Words; ++w) {
      for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        f(64 * w + static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
  }

  SchemaSet& operator|=(const SchemaSet& o) {
    for (std::size_t w = 0; w < Words; ++w) words_[w] |= o.words_[w];
    return *this;
  }
  SchemaSet& operator&=(const SchemaSet& o) {
    for (std::size_t w = 0; w < Words; ++w) words_[w] &= o.words_[w];
    return *this;
  }
  SchemaSet& operator-=(const SchemaSet& o) {
    for (std::size_t w = 0; w < Words; ++w) words_[w] &= ~o.words_[w];
    return *this;
  }
  friend SchemaSet operator|(SchemaSet a, const SchemaSet& b) { return a |= b; }
  friend SchemaSet operator&(SchemaSet a, const SchemaSet& b) { return a &= b; }
  friend SchemaSet operator-(SchemaSet a, const SchemaSet& b) { return a -= b; }
  // Word by word: the array's own comparison calls memcmp, even for one word.
  friend bool operator==(const SchemaSet& a, const SchemaSet& b) {
    for (std::size_t w = 0; w < Words; ++w) {
      if (a.words_[w] != b.words_[w]) return false;
    }
    return true;
  }
  friend bool operator<(const SchemaSet& a, const SchemaSet& b) {
    for (std::size_t w = Words; w-- > 0;) {
      if (a.words_[w] != b.words_[w]) return a.words_[w] < b.words_[w];
    }
    return false;
  }

 private:
  std::array<std::uint64_t, Words> words_{};
};

/// The word counts the key search is built for: schemas of up to 64 and up to 256 names.
inline constexpr std::size_t kNarrowWords = 1;
inline constexpr std::size_t kWideWords = 4;
inline constexpr std::size_t kMaxKeyedNames = SchemaSet<kWideWords>::kCapacity;

/// The schema's names in closures under the dependencies; each answer is nothing once the budget
/// the closures spend from has run out.
template <std::size_t Words>
class SchemaClosure {
 public:
  using Set = SchemaSet<Words>;
  virtual std::optional<Set> close(const Set& x) = 0;
  /// The closure of `closed` with one more name, where `closed` is closed: an engine that still
  /// holds that closure goes on from it.
  virtual std::optional<Set> closeWith(const Set& closed, std::size_t name) {
    return close(closed | Set::single(name));
  }

 protected:
  ~SchemaClosure() = default;
};

template <std::size_t Words>
struct SchemaKeySearch {
  /// False when the budget ran out; the lists are then parts of the answer.
  bool complete = false;
  /// Ascending.
  std::vector<SchemaSet<Words>> keys;
  /// Each closed in the schema: no name outside it is derived from it.
  std::vector<SchemaSet<Words>> maximalNonSuperkeys;
  /// Per name, the closure of that name alone; empty when the budget ran out first.
  std::vector<SchemaSet<Words>> alone;
};

/// A part of the closure of `x` and `closed` known without a walk: each name brings its own
/// closure. `closed` must hold the closure of each of its names; their closures are not looked up.
template <std::size_t Words>
SchemaSet<Words> closureBound(const SchemaSet<Words>& x, const std::vector<SchemaSet<Words>>& alone,
                              const SchemaSet<Words>& closed = {});

/// The search spends its own bookkeeping from `budget`, which should be the one `closure`
/// spends from. `size` is at most SchemaSet<Words>::kCapacity.
template <std::size_t Words>
SchemaKeySearch<Words> findSchemaKeys(std::size_t size, SchemaClosure<Words>& closure,
                                      WorkBudget& budget);

}  // namespace fdp
