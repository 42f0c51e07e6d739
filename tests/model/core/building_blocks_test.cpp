/*
 * Checks the small containers and graph helpers of the model core one at a time. An index is built
 * by emitting key and value pairs, the stamped containers are cleared and reused, and classes are
 * joined in a union-find. For the components, ranked rules go into a dependency list, the list
 * becomes a graph, and the largest of its strong components is compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"
#include "model/core/internal/strong_components.h"
#include "model/core/internal/union_find.h"

namespace fdp {
namespace {

TEST(CompressedIndexTest, KeepsEmitOrderPerKeyAndEmptyKeys) {
  const std::vector<std::pair<std::size_t, std::uint32_t>> entries = {
      {2, 10}, {0, 11}, {2, 12}, {4, 13}, {2, 14}};
  // The pairs need not arrive grouped by key: key 2 is emitted three times with other keys
  // between, and its list keeps the order 10, 12, 14.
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

TEST(StampedSetTest, AddCountsExactlyTheNumbersNewToTheSet) {
  // Repeats, an erase and a clear between runs, checked against a std::set.
  const std::vector<std::vector<std::size_t>> runs = {{0, 2, 2, 5, 0}, {5, 2, 1}, {}, {3, 1, 3}};
  // The first run adds 0, 2, 2, 5, 0 and must count 1, 1, 0, 1, 0. In the second, 2 counts again
  // because it was erased. The empty third run checks the cleared set, and in the last 1 is new
  // once more.
  StampedSet set(6);
  std::set<std::size_t> reference;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (r == 2) {
      set.clear();
      reference.clear();
    }
    if (r == 1) {
      set.erase(2);
      reference.erase(2);
    }
    for (std::size_t i : runs[r]) {
      EXPECT_EQ(set.add(i), reference.insert(i).second ? 1u : 0u) << "run " << r << ", " << i;
    }
    for (std::size_t i = 0; i < set.size(); ++i)
      EXPECT_EQ(set.contains(i), reference.count(i) == 1) << i;
  }
}

TEST(StampedValuesTest, StaleEntriesReadAsDefault) {
  StampedValues<std::uint32_t> values(3);
  values.set(0, 7);
  values.at(1, 5) -= 2;
  EXPECT_EQ(values.get(0), 7u);
  EXPECT_EQ(values.get(1), 3u);
  EXPECT_EQ(values.get(2), 0u);
  values.clear();
  EXPECT_FALSE(values.isSet(0));
  EXPECT_EQ(values.get(0), 0u);
  EXPECT_EQ(values.at(1, 9), 9u);
}

TEST(UnionFindTest, JoinsClassesAndKeepsTheSecondRoot) {
  UnionFind sets(3);
  const std::uint32_t added = sets.add();
  EXPECT_EQ(added, 3u);
  EXPECT_EQ(sets.size(), 4u);
  // The root of the second argument stays root, so 1 now stands for 0 as well. Swapping the
  // arguments would change what find returns, though not which numbers belong together.
  sets.join(0, 1);
  sets.join(3, 2);
  EXPECT_EQ(sets.find(0), 1u);
  EXPECT_EQ(sets.find(3), 2u);
  EXPECT_NE(sets.find(0), sets.find(3));
  sets.join(1, 3);  // roots 1 and 2
  for (std::uint32_t x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(sets.find(x), 2u);
  }
  EXPECT_TRUE(sets.isRoot(2));
  EXPECT_FALSE(sets.isRoot(1));
}

TEST(StrongComponentsTest, LargestOneNameComponentOfARankedList) {
  struct Row {
    const char* name;
    std::vector<std::pair<RankSet, RankSet>> rules;
    std::size_t attributes;
    std::vector<std::uint32_t> largest;
  };
  const Row rows[] = {
      {"no nodes", {}, 0, {}},
      {"no edges: the smallest node", {}, 3, {0}},
      {"a cycle beats a chain",
       {{{0}, {1}}, {{1}, {2}}, {{2}, {3}}, {{3}, {2}}, {{3}, {4}}},
       5,
       {2, 3}},
      {"two-name left sides give no edge", {{{0, 1}, {2}}, {{2}, {0, 1}}}, 3, {0}},
      {"equal sizes: the one with the smallest node",
       {{{3}, {4}}, {{4}, {3}}, {{1}, {2}}, {{2}, {1}}},
       5,
       {1, 2}},
      {"a right side of several names", {{{0}, {1, 2}}, {{1}, {0}}, {{2}, {0}}}, 3, {0, 1, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DependencyList list;
    for (const auto& [lhs, rhs] : row.rules) list.add(lhs, rhs);
    // A rule gives edges only if its left side is a single name, one edge to each name on the
    // right. In the chain row 2 and 3 point at each other, so {2, 3} beats the single nodes 0, 1
    // and 4.
    const auto graph = unitGraph(list, row.attributes);
    EXPECT_EQ(largestComponent(strongComponents(graph)), row.largest);
  }
}

TEST(StrongComponentsTest, DependencyGraphPutsEachDependencyBetweenItsSides) {
  DependencyList list;
  const std::vector<std::pair<RankSet, RankSet>> rules = {{{0, 1}, {2}}, {{2}, {0}}, {{}, {1}}};
  for (const auto& [lhs, rhs] : rules) list.add(lhs, rhs);
  const auto graph = dependencyGraph(list, 3);
  // Nodes 0 to 2 are the attributes and 3 to 5 the dependencies in list order. The rule {0, 1} ->
  // {2} is node 3, entered from 0 and 1 and leading to 2. Node 5 has an empty left side, so no
  // edge enters it.
  const std::vector<std::vector<std::uint32_t>> expected = {{3}, {3}, {4}, {2}, {0}, {1}};
  ASSERT_EQ(graph.keyCount(), expected.size());
  for (std::size_t node = 0; node < expected.size(); ++node) {
    SCOPED_TRACE(node);
    EXPECT_EQ(std::vector<std::uint32_t>(graph[node].begin(), graph[node].end()), expected[node]);
  }
  // 0 -> d0 -> 2 -> d1 -> 0 is one cycle; 1 and the free dependency stay apart.
  const std::vector<std::uint32_t> component = strongComponents(graph);
  EXPECT_EQ(largestComponent(component), (std::vector<std::uint32_t>{0, 2, 3, 4}));
}

TEST(DependencyListTest, LeftSideLessGroupsEqualLeftSides) {
  DependencyList list;
  const std::vector<std::pair<RankSet, RankSet>> rules = {{{1, 2}, {0}}, {{0}, {3}}, {{}, {1}},
                                                          {{1, 2}, {3}}, {{1}, {2}}, {{0}, {1}}};
  for (const auto& [lhs, rhs] : rules) list.add(lhs, rhs);
  std::vector<std::uint32_t> order = {0, 1, 2, 3, 4, 5};
  std::stable_sort(order.begin(), order.end(), leftSideLess(list));
  // The empty left side sorts first, then {0}, {1} and {1, 2}. Right sides play no part: rules 1
  // and 5 share {0} and keep their list order through the stable sort, although 5 has the smaller
  // right side.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 5, 4, 0, 3}));
}

}  // namespace
}  // namespace fdp
