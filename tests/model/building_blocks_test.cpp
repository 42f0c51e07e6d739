/*
 * Checks the compressed index and the stamped containers by themselves. The index is built in one
 * call from a callback that emits key and value pairs; the stamped containers are filled, changed
 * and cleared, and must then read as empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"

namespace fdp {
namespace {

TEST(CompressedIndexTest, KeepsEmitOrderPerKeyAndEmptyKeys) {
  // Key 2 comes first, third and last, and its values must still read 10, 12, 14. Keys 1 and 3 get
  // empty lists.
  const std::vector<std::pair<std::size_t, std::uint32_t>> entries = {
      {2, 10}, {0, 11}, {2, 12}, {4, 13}, {2, 14}};
  const auto index = CompressedIndex<>::build(5, [&](auto emit) {
    for (auto [key, value] : entries) emit(key, value);
  });
  EXPECT_EQ(index.keyCount(), 5u);
  EXPECT_EQ(index.size(), entries.size());
  const std::vector<std::vector<std::uint32_t>> expected = {{11}, {}, {10, 12, 14}, {}, {13}};
  for (std::size_t key = 0; key < expected.size(); ++key) {
    SCOPED_TRACE(key);
    EXPECT_EQ(std::vector<std::uint32_t>(index[key].begin(), index[key].end()), expected[key]);
  }
}

TEST(CompressedIndexTest, NoKeys) {
  const auto index = CompressedIndex<>::build(0, [](auto) {});
  EXPECT_EQ(index.keyCount(), 0u);
  EXPECT_EQ(index.size(), 0u);
}

TEST(StampedSetTest, ClearEmptiesAndInsertReportsNovelty) {
  StampedSet set(4);
  EXPECT_TRUE(set.insert(1));
  EXPECT_FALSE(set.insert(1));
  EXPECT_TRUE(set.contains(1));
  EXPECT_FALSE(set.contains(2));
  set.erase(1);
  EXPECT_FALSE(set.contains(1));
  set.insert(3);
  set.clear();
  for (std::size_t i = 0; i < set.size(); ++i) EXPECT_FALSE(set.contains(i)) << i;
}

TEST(StampedValuesTest, StaleEntriesReadAsDefault) {
  StampedValues<std::uint32_t> values(3);
  values.set(0, 7);
  // The unset entry starts at the given 5 and is changed in place, which leaves 3.
  values.at(1, 5) -= 2;
  EXPECT_EQ(values.get(0), 7u);
  EXPECT_EQ(values.get(1), 3u);
  EXPECT_EQ(values.get(2), 0u);
  values.clear();
  EXPECT_FALSE(values.isSet(0));
  EXPECT_EQ(values.get(0), 0u);
  // After the clear the given default counts again, not the old 3.
  EXPECT_EQ(values.at(1, 9), 9u);
}

}  // namespace
}  // namespace fdp
