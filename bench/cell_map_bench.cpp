// The chase's cell table: a hand-written open-addressing map against absl::flat_hash_map on the
// chase's pattern (keys column << 32 | row, a look-up for every insertion, most look-ups missing).
#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The table the chase used before: linear probing over one power-of-two array, half full at most.
class HandWrittenMap {
 public:
  std::uint32_t find(std::uint64_t key) const {
    if (slots_.empty()) return kNone;
    for (std::size_t slot = slotFor(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot].value == kNone) return kNone;
      if (slots_[slot].key == key) return slots_[slot].value;
    }
  }
  std::uint32_t findOrInsert(std::uint64_t key, std::uint32_t value) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    for (std::size_t slot = slotFor(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot].value == kNone) {
        slots_[slot] = {key, value};
        ++size_;
        return value;
      }
      if (slots_[slot].key == key) return slots_[slot].value;
    }
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t value = kNone;
  };
  std::size_t slotFor(std::uint64_t key) const {
    key ^= key >> 31;
    key *= 0x9e3779b97f4a7c15ULL;
    return static_cast<std::size_t>(key >> 17) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
    old.swap(slots_);
    size_ = 0;
    for (const Slot& entry : old) {
      if (entry.value != kNone) findOrInsert(entry.key, entry.value);
    }
  }
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

class AbslMap {
 public:
  std::uint32_t find(std::uint64_t key) const {
    const auto it = map_.find(key);
    return it == map_.end() ? kNone : it->second;
  }
  std::uint32_t findOrInsert(std::uint64_t key, std::uint32_t value) {
    return map_.try_emplace(key, value).first->second;
  }

 private:
  absl::flat_hash_map<std::uint64_t, std::uint32_t> map_;
};

// Cells of `columns` columns by `rows` rows: a quarter of them get a node, and every cell is
// looked up four times, as rows are keyed again and again.
template <class Map>
void BM_CellMap(benchmark::State& state) {
  const auto cells = static_cast<std::uint64_t>(state.range(0));
  const std::uint64_t rows = 1000;
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> inserts, lookups;
  for (std::uint64_t i = 0; i < cells / 4; ++i) {
    const std::uint64_t cell = random() % cells;
    inserts.push_back(((cell / rows) << 32) | (cell % rows));
  }
  for (std::uint64_t i = 0; i < cells; ++i) {
    const std::uint64_t cell = random() % cells;
    lookups.push_back(((cell / rows) << 32) | (cell % rows));
  }
  std::uint64_t found = 0;
  for (auto _ : state) {
    Map map;
    for (std::size_t i = 0; i < inserts.size(); ++i) {
      map.findOrInsert(inserts[i], static_cast<std::uint32_t>(i));
    }
    found = 0;
    for (std::uint64_t key : lookups) found += map.find(key) != kNone ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  // About 1 - e^(-1/4) of the cells hold a node, so about that share of look-ups hit.
  if (found < lookups.size() / 6 || found > lookups.size() / 4) state.SkipWithError("wrong hits");
  state.SetItemsProcessed(
      static_cast<std::int64_t>(state.iterations() * (inserts.size() + lookups.size())));
}
BENCHMARK(BM_CellMap<HandWrittenMap>)->Range(1 << 14, 1 << 24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellMap<AbslMap>)->Range(1 << 14, 1 << 24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
