// The design analyses against their definitions on thousands of seeded inputs: keys, covers,
// projections, normal forms and both syntheses, checked by code that trusts none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "app/common/line_parser.h"
#include "app/common/report_text.h"
#include "app/fddesign/design_commands.h"
#include "app/fddesign/grade_answer.h"
#include "model/closure/dependency_closure.h"
#include "model/closure/watched_closure.h"
#include "model/core/dependency_list.h"
#include "model/design/armstrong.h"
#include "model/design/cover.h"
#include "model/design/design_checks.h"
#include "model/design/grading.h"
#include "model/design/kept_rules.h"
#include "model/design/keys.h"
#include "model/design/normal_forms.h"
#include "model/design/projection.h"
#include "model/design/schema_keys.h"
#include "model/design/synthesis.h"
#include "tests/reference/design_reference.h"
#include "tests/reference/over_splitting_bcnf.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/support/design_inputs.h"
#include "tests/support/parse_input.h"
#include "tests/support/random_input.h"

namespace fdp {
namespace {

using reference::BitRule;
using reference::Bits;
using reference::DesignReference;

Bits bitsOf(std::span<const Rank> ranks) {
  Bits b = 0;
  for (Rank r : ranks) b |= Bits{1} << r;
  return b;
}

std::vector<BitRule> rulesOf(const DependencyList& list) {
  std::vector<BitRule> rules;
  for (std::size_t d = 0; d < list.size(); ++d) {
    rules.push_back({bitsOf(list.lhs(d)), bitsOf(list.rhs(d))});
  }
  return rules;
}

bool equivalent(const std::vector<BitRule>& a, const std::vector<BitRule>& b) {
  return std::all_of(a.begin(), a.end(),
                     [&b](BitRule r) { return DesignReference::implies(b, r); }) &&
         std::all_of(b.begin(), b.end(),
                     [&a](BitRule r) { return DesignReference::implies(a, r); });
}

// Inputs of every shape: the shared random inputs (odd names included) and the shaped ones.
std::vector<std::string> inputs(std::uint32_t seed, int count) {
  std::mt19937 random(seed);
  const test_support::RandomInputShape shapes[] = {
      {.attributes = 4, .maxSchemas = 3, .maxDependencies = 4, .maxSideSize = 2},
      {.attributes = 6, .maxSchemas = 3, .maxDependencies = 7, .maxSideSize = 3},
      {.attributes = 7, .maxSchemas = 3, .maxDependencies = 6, .maxSideSize = 2, .oddNames = true},
  };
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      texts.push_back(test_support::designInput(random, 3 + i % 6));
    } else {
      texts.push_back(test_support::randomInput(random, shapes[i % 3]));
    }
  }
  return texts;
}

struct Prepared {
  explicit Prepared(const std::string& input)
      : record(test_support::parseInput(input)),
        ranked(rankRecord(record)),
        reference(DesignReference::fromInput(input)) {
    for (Rank r = 0; r < ranked.names.size(); ++r) universe.push_back(r);
  }
  Decomposition record;  // the ranked names view into it
  RankedRecord ranked;
  DesignReference reference;
  RankSet universe;
};

Prepared prepare(const std::string& input) { return Prepared(input); }

TEST(DesignDifferentialTest, KeysAreEveryMinimalSuperkey) {
  int manyKeys = 0;
  for (const std::string& input : inputs(1, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    ASSERT_EQ(p.ranked.names, std::vector<std::string_view>(p.reference.universe.begin(),
                                                            p.reference.universe.end()));
    DependencyClosure closure(p.ranked.dependencies, p.universe.size());
    WorkBudget budget{kDefaultBudget, 0};
    const KeyList keys = findKeys(p.ranked.dependencies, closure, p.universe, budget);
    ASSERT_TRUE(keys.complete);
    std::vector<Bits> found;
    for (const RankSet& key : keys.keys) found.push_back(bitsOf(key));
    std::sort(found.begin(), found.end());
    const std::vector<Bits> expected = p.reference.keys(p.reference.all());
    ASSERT_EQ(found, expected);
    Bits prime = 0, every = p.reference.all();
    for (Bits k : expected) prime |= k, every &= k;
    EXPECT_EQ(bitsOf(keys.prime), prime);
    EXPECT_EQ(bitsOf(keys.inEvery), every);
    EXPECT_EQ(bitsOf(keys.inNone), p.reference.all() & ~prime);
    if (expected.size() >= 4) ++manyKeys;

    // Cut short, the search lists real keys only, and the shortcuts place names correctly.
    WorkBudget tight{40, 0};
    const KeyList partial = findKeys(p.ranked.dependencies, closure, p.universe, tight);
    for (const RankSet& key : partial.keys) {
      EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), bitsOf(key)));
    }
    EXPECT_EQ(bitsOf(partial.inEvery) & ~every, 0u);
    EXPECT_EQ(bitsOf(partial.inNone) & prime, 0u);
    if (partial.complete) {
      EXPECT_EQ(partial.keys.size(), expected.size());
    }
  }
  // The shaped inputs must reach inputs with many keys, or the enumeration is barely tested.
  EXPECT_GT(manyKeys, 100);
}

TEST(DesignDifferentialTest, CoverIsMinimalEquivalentAndOrderFree) {
  std::mt19937 random(5);
  for (const std::string& input : inputs(2, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    const Cover cover = minimalCover(p.ranked.dependencies, p.universe.size());
    const std::vector<BitRule> f = p.reference.dependencies;
    const std::vector<BitRule> minimal = rulesOf(cover.minimal);
    ASSERT_TRUE(equivalent(f, minimal));
    ASSERT_TRUE(equivalent(minimal, rulesOf(cover.canonical)));
    for (std::size_t i = 0; i < minimal.size(); ++i) {
      ASSERT_EQ(std::popcount(minimal[i].rhs), 1);
      ASSERT_EQ(minimal[i].lhs & minimal[i].rhs, 0u);
      std::vector<BitRule> others = minimal;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
      ASSERT_FALSE(DesignReference::implies(others, minimal[i])) << "redundant rule " << i;
      for (Bits b = minimal[i].lhs; b != 0; b &= b - 1) {
        const BitRule smaller{minimal[i].lhs & ~(b & -b), minimal[i].rhs};
        ASSERT_FALSE(DesignReference::implies(f, smaller)) << "extraneous name in rule " << i;
      }
    }
    for (std::size_t i = 1; i < cover.canonical.size(); ++i) {
      ASSERT_FALSE(std::ranges::equal(cover.canonical.lhs(i - 1), cover.canonical.lhs(i)));
    }
    const Prepared shuffled = prepare(test_support::shuffledLines(input, random));
    const Cover again = minimalCover(shuffled.ranked.dependencies, shuffled.universe.size());
    ASSERT_EQ(rulesOf(again.minimal).size(), minimal.size());
    for (std::size_t i = 0; i < minimal.size(); ++i) {
      EXPECT_EQ(rulesOf(again.minimal)[i].lhs, minimal[i].lhs);
      EXPECT_EQ(rulesOf(again.minimal)[i].rhs, minimal[i].rhs);
    }
  }
}

// Dependencies shaped like the wide family at a small scale: random schemas of up to 30 names
// from a pool as large as the dependency count, each dependency inside one schema with 1 to 4
// names on the left and 1 to 10 on the right. Most closures end in one large set.
DependencyList wideShaped(std::mt19937& random, int dependencies, std::size_t& attributeCount) {
  const int pool = std::max(dependencies, 8);
  const int perSchema = std::min(30, pool);
  std::vector<std::vector<Rank>> schemas(static_cast<std::size_t>(std::max(1, dependencies / 10)));
  for (auto& schema : schemas) {
    for (int i = 0; i < perSchema; ++i) schema.push_back(static_cast<Rank>(random() % pool));
  }
  DependencyList f;
  RankSet lhs, rhs;
  const auto side = [&random](const std::vector<Rank>& schema, unsigned most, RankSet& out) {
    out.clear();
    const unsigned count = 1 + static_cast<unsigned>(random() % most);
    for (unsigned i = 0; i < count; ++i) out.push_back(schema[random() % schema.size()]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  };
  for (int d = 0; d < dependencies; ++d) {
    const auto& schema = schemas[random() % schemas.size()];
    side(schema, 4, lhs);
    side(schema, 10, rhs);
    f.add(lhs, rhs);
  }
  attributeCount = static_cast<std::size_t>(pool);
  return f;
}

// Chains with what makes covers and keys slow: runs of a chain on one left side (all but the
// first name extraneous), names no dependency derives beside them, pairs deriving each other
// shortcuts along the chain and a name given by the empty set; at most 31 names.
DependencyList chainShaped(std::mt19937& random, std::size_t& attributeCount) {
  const Rank chain = 8 + static_cast<Rank>(random() % 21), underived = 3;
  DependencyList f;
  for (Rank i = 0; i + 1 < chain; ++i) {
    if (random() % 10 != 0) f.add(RankSet{i}, RankSet{i + 1});
  }
  for (int k = static_cast<int>(random() % 4); k > 0; --k) {
    const Rank a = static_cast<Rank>(random() % chain), b = static_cast<Rank>(random() % chain);
    if (a == b) continue;
    f.add(RankSet{a}, RankSet{b});
    f.add(RankSet{b}, RankSet{a});
  }
  const Rank given = static_cast<Rank>(random() % chain);
  const bool anyGiven = random() % 3 == 0;
  if (anyGiven) f.add(RankSet{}, RankSet{given});
  for (int k = 4 + static_cast<int>(random() % 10); k > 0; --k) {
    const Rank start = static_cast<Rank>(random() % chain);
    const Rank length = 1 + static_cast<Rank>(random() % (chain - start));
    RankSet lhs;
    for (Rank i = start; i < start + length; ++i) lhs.push_back(i);
    for (Rank u = 0; u < underived; ++u) {
      if (random() % 2 == 0) lhs.push_back(chain + u);
    }
    if (anyGiven && random() % 2 == 0) lhs.push_back(given);
    std::sort(lhs.begin(), lhs.end());
    lhs.erase(std::unique(lhs.begin(), lhs.end()), lhs.end());
    f.add(lhs, RankSet{static_cast<Rank>(random() % chain)});
  }
  attributeCount = chain + underived;
  return f;
}

void expectSameList(const DependencyList& a, const DependencyList& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_TRUE(std::ranges::equal(a.lhs(i), b.lhs(i))) << "dependency " << i;
    ASSERT_TRUE(std::ranges::equal(a.rhs(i), b.rhs(i))) << "dependency " << i;
  }
}

// The cover's shortcuts (landmarks, windows of droppable rules) must give the very decisions of
// the sequential definition, on small inputs of every shape and on wide-shaped ones large
// enough for landmarks and many windows.
TEST(DesignDifferentialTest, CoverEqualsTheSequentialDefinition) {
  for (const std::string& input : inputs(6, 2000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    const Cover fast = minimalCover(p.ranked.dependencies, p.universe.size());
    const Cover slow = reference::sequentialMinimalCover(p.ranked.dependencies, p.universe.size());
    expectSameList(fast.minimal, slow.minimal);
    expectSameList(fast.canonical, slow.canonical);
  }
  std::mt19937 random(21);
  for (int i = 0; i < 400; ++i) {
    const int dependencies = 20 + static_cast<int>(random() % 230);
    SCOPED_TRACE("wide-shaped input " + std::to_string(i) + ", " + std::to_string(dependencies) +
                 " dependencies");
    std::size_t attributeCount = 0;
    const DependencyList f = wideShaped(random, dependencies, attributeCount);
    const Cover fast = minimalCover(f, attributeCount);
    const Cover slow = reference::sequentialMinimalCover(f, attributeCount);
    expectSameList(fast.minimal, slow.minimal);
    expectSameList(fast.canonical, slow.canonical);
  }
  // Long chains whose every name asks, with a hub, for the same name: the redundancy tests walk
  // far, so the cover looks near first.
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE("hub chain " + std::to_string(i));
    const Rank n = 150 + static_cast<Rank>(random() % 150), hub = n, asked = n + 1;
    DependencyList f;
    for (Rank c = 0; c + 1 < n; ++c) {
      if (random() % 50 != 0) f.add(RankSet{c}, RankSet{c + 1});
      if (random() % 8 == 0) f.add(RankSet{c}, RankSet{static_cast<Rank>(random() % n)});
    }
    for (Rank c = 0; c < n; ++c) {
      if (random() % 4 != 0) f.add(RankSet{c, hub}, RankSet{asked});
      if (random() % 16 == 0) f.add(RankSet{c}, RankSet{asked});
    }
    const Cover fast = minimalCover(f, n + 2);
    const Cover slow = reference::sequentialMinimalCover(f, n + 2);
    expectSameList(fast.minimal, slow.minimal);
    expectSameList(fast.canonical, slow.canonical);
  }
  for (int i = 0; i < 600; ++i) {
    SCOPED_TRACE("chain-shaped input " + std::to_string(i));
    std::size_t attributeCount = 0;
    const DependencyList f = chainShaped(random, attributeCount);
    const Cover fast = minimalCover(f, attributeCount);
    const Cover slow = reference::sequentialMinimalCover(f, attributeCount);
    expectSameList(fast.minimal, slow.minimal);
    expectSameList(fast.canonical, slow.canonical);
  }
}

// Graphs of one-name steps with a few two-name ones: a grid with queries to its far corner, a
// DAG with shortcuts, and a graph whose back edges close cycles, now and then a name given by
// the empty set or a step back that needs a name nothing derives. Most steps are derived along two
// paths, so the redundancy tests are many and most answers are "no".
DependencyList graphShaped(std::mt19937& random, int kind, std::size_t& attributeCount) {
  DependencyList f;
  const auto pick = [&random](Rank below) { return static_cast<Rank>(random() % below); };
  const auto add = [&f](RankSet lhs, Rank rhs) {
    std::sort(lhs.begin(), lhs.end());
    lhs.erase(std::unique(lhs.begin(), lhs.end()), lhs.end());
    if (!std::binary_search(lhs.begin(), lhs.end(), rhs)) f.add(lhs, RankSet{rhs});
  };
  Rank n = 0;
  if (kind == 0) {
    const Rank rows = 2 + pick(12), columns = 2 + pick(12);
    n = rows * columns;
    const auto cell = [columns](Rank i, Rank j) { return i * columns + j; };
    for (Rank i = 0; i < rows; ++i) {
      for (Rank j = 0; j < columns; ++j) {
        if (j + 1 < columns && random() % 12 != 0) add({cell(i, j)}, cell(i, j + 1));
        if (i + 1 < rows && random() % 12 != 0) add({cell(i, j)}, cell(i + 1, j));
        if (random() % 2 == 0) add({cell(i, j)}, n - 1);
        if (random() % 16 == 0) add({cell(i, j)}, cell(i + pick(rows - i), j + pick(columns - j)));
      }
    }
  } else {
    n = 10 + pick(150);
    for (Rank a = 0; a + 1 < n; ++a) {
      for (int e = 1 + static_cast<int>(random() % 3); e > 0; --e) {
        const Rank b = a + 1 + pick(std::min<Rank>(n - a - 1, 6));
        add({a}, b);
      }
      if (kind == 2 && random() % 10 == 0) add({a}, pick(a + 1));  // back: a cycle
    }
  }
  for (int k = static_cast<int>(random() % 6); k > 0; --k) add({pick(n), pick(n)}, pick(n));
  if (random() % 8 == 0) add({}, pick(n));
  // A cycle closed only by a name that nothing derives: one in the graph of every left-side name,
  // none in a closure without it.
  if (random() % 3 == 0) {
    add({pick(n), n}, pick(n));
    if (random() % 2 == 0) add({n}, pick(n));
    // Now and then that name is derived, but only from another that nothing derives, or also
    // from a name of the graph.
    if (random() % 2 == 0) add({n + 1}, n);
    if (random() % 4 == 0) add({pick(n)}, n);
    n += 2;
  }
  attributeCount = n;
  return f;
}

// The rules proven to stay before the redundancy pass: none may follow from the other rules,
// and the cover with that proof must make the sequential definition's decisions.
TEST(DesignDifferentialTest, CoverOnStepGraphsEqualsTheSequentialDefinition) {
  std::mt19937 random(57);
  std::size_t proven = 0;
  for (int i = 0; i < 600; ++i) {
    const int kind = i % 3;
    SCOPED_TRACE("graph " + std::to_string(i) + " of kind " + std::to_string(kind));
    std::size_t attributeCount = 0;
    const DependencyList f = graphShaped(random, kind, attributeCount);
    std::vector<std::uint32_t> deriving(attributeCount, 0);
    for (std::size_t d = 0; d < f.size(); ++d) ++deriving[f.rhs(d).front()];
    const std::vector<char> stays = provablyKept(f, attributeCount, deriving);
    DependencyClosure others(f, attributeCount);
    for (std::size_t d = 0; d < f.size(); ++d) {
      if (stays[d] == 0) continue;
      ++proven;
      others.setEnabled(d, false);
      others.compute(f.lhs(d));
      ASSERT_FALSE(others.contains(f.rhs(d).front())) << "rule " << d;
      others.setEnabled(d, true);
    }
    const Cover fast = minimalCover(f, attributeCount);
    const Cover slow = reference::sequentialMinimalCover(f, attributeCount);
    expectSameList(fast.minimal, slow.minimal);
    expectSameList(fast.canonical, slow.canonical);
  }
  EXPECT_GT(proven, 10000U);
}

// The key of U the 3NF synthesis adds, by its definition: the names on no right side, then
// each other name on a left side that the closure so far lacks, then every name the rest does
// without dropped in name order.
Bits nameOrderKey(const std::vector<BitRule>& rules, Bits all) {
  Bits derived = 0, onLeft = 0;
  for (const BitRule& r : rules) derived |= r.rhs & ~r.lhs, onLeft |= r.lhs;
  const Bits every = all & ~derived;
  Bits key = every;
  for (Rank a = 0; a < 32; ++a) {
    const Bits bit = Bits{1} << a;
    if ((bit & all & derived & onLeft) && !(reference::closureUnder(rules, key) & bit)) key |= bit;
  }
  for (Rank a = 0; a < 32; ++a) {
    const Bits bit = Bits{1} << a;
    if ((key & bit) && !(every & bit) && reference::closureUnder(rules, key & ~bit) == all) {
      key &= ~bit;
    }
  }
  return key;
}

TEST(DesignDifferentialTest, OneKeyIsTheNameOrderShrink) {
  const auto check = [](const DependencyList& f, std::size_t n) {
    RankSet universe(n);
    for (Rank a = 0; a < n; ++a) universe[a] = a;
    const Bits expected = nameOrderKey(rulesOf(f), n == 32 ? ~Bits{0} : (Bits{1} << n) - 1);
    DependencyClosure plain(f, n);
    ASSERT_EQ(bitsOf(findOneKey(f, plain, universe)), expected);
    LandmarkClosure fast(f, n);
    setComponentLandmark(fast, f, n);
    ASSERT_EQ(bitsOf(findOneKey(f, fast, universe)), expected);
  };
  for (const std::string& input : inputs(12, 1500)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    check(p.ranked.dependencies, p.universe.size());
  }
  std::mt19937 random(31);
  for (int i = 0; i < 600; ++i) {
    SCOPED_TRACE("chain-shaped input " + std::to_string(i));
    std::size_t n = 0;
    const DependencyList f = chainShaped(random, n);
    check(f, n);
  }
}

// Whatever the landmark, with only its changeable rules switched and some of them fixed, every
// closure holds exactly what the plain closure holds.
TEST(DesignDifferentialTest, LandmarkClosureHoldsThePlainClosure) {
  std::mt19937 random(23);
  int tookLandmark = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE("input " + std::to_string(i));
    std::size_t n = 0;
    const DependencyList f = wideShaped(random, 10 + static_cast<int>(random() % 120), n);
    LandmarkClosure fast(f, n);
    DependencyClosure plain(f, n);
    std::vector<char> changeable(f.size(), 0);
    for (std::size_t d = 0; d < f.size(); ++d) {
      changeable[d] = random() % 4 == 0 ? 1 : 0;
      if (random() % 8 == 0) {  // off before the landmark, and staying off unless changeable
        fast.setEnabled(d, false);
        plain.setEnabled(d, false);
      }
    }
    const Rank seed[] = {static_cast<Rank>(random() % n)};
    if (i % 2 == 0) {
      fast.setLandmark(seed, [&changeable](std::size_t d) { return changeable[d] != 0; });
    } else {
      // Listed, after a landmark whose changeable rules were others.
      std::vector<std::uint32_t> listed, others;
      for (std::size_t d = 0; d < f.size(); ++d) {
        (changeable[d] ? listed : others).push_back(static_cast<std::uint32_t>(d));
      }
      fast.setLandmark(seed, std::span<const std::uint32_t>(others));
      fast.setLandmark(seed, std::span<const std::uint32_t>(listed));
    }
    for (int round = 0; round < 20; ++round) {
      for (std::size_t d = 0; d < f.size(); ++d) {
        if (!changeable[d] || random() % 3 != 0) continue;
        const bool on = random() % 2 == 0;
        fast.setEnabled(d, on);
        plain.setEnabled(d, on);
        if (on && random() % 4 == 0) {
          fast.fix(d);
          changeable[d] = 0;
        }
      }
      RankSet start;
      for (Rank a = 0; a < n; ++a) {
        if (random() % 16 == 0) start.push_back(a);
      }
      fast.compute(start);
      plain.compute(start);
      tookLandmark += fast.holdsLandmark() ? 1 : 0;
      ASSERT_EQ(fast.size(), plain.members().size());
      for (Rank a = 0; a < n; ++a) ASSERT_EQ(fast.contains(a), plain.contains(a)) << a;
      const Rank target = static_cast<Rank>(random() % n);
      ASSERT_EQ(fast.reaches(start, target), plain.contains(target));
    }
  }
  EXPECT_GT(tookLandmark, 1000);
}

// The schema's closures straight from the definition, checking how the search uses them.
template <std::size_t Words>
class ReferenceSchemaClosure final : public SchemaClosure<Words> {
 public:
  using Set = SchemaSet<Words>;
  ReferenceSchemaClosure(const DesignReference& reference, const RankSet& schema)
      : reference_(reference), schema_(schema) {}

  std::optional<Set> close(const Set& x) override {
    Bits global = 0;
    x.forEach([&](std::size_t i) { global |= Bits{1} << schema_[i]; });
    const Bits closed = reference_.closure(global);
    Set local;
    for (std::size_t i = 0; i < schema_.size(); ++i) {
      if (closed >> schema_[i] & 1) local |= Set::single(i);
    }
    return local;
  }
  std::optional<Set> closeWith(const Set& closed, std::size_t name) override {
    EXPECT_TRUE(*close(closed) == closed) << "grows from a set that is not closed";
    return close(closed | Set::single(name));
  }

 private:
  const DesignReference& reference_;
  const RankSet& schema_;
};

template <std::size_t Words>
SchemaSet<Words> setOf(std::uint64_t bits) {
  SchemaSet<Words> set;
  for (; bits != 0; bits &= bits - 1) {
    set |= SchemaSet<Words>::single(static_cast<std::size_t>(std::countr_zero(bits)));
  }
  return set;
}

template <std::size_t Words>
void expectEveryKeyAndMaximalNonSuperkey(std::uint32_t seed) {
  using Set = SchemaSet<Words>;
  int manyMaximal = 0;
  for (const std::string& input : inputs(seed, 2000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    for (const RankSet& schema : p.ranked.schemas) {
      ReferenceSchemaClosure<Words> closure(p.reference, schema);
      WorkBudget budget{kDefaultBudget, 0};
      const SchemaKeySearch<Words> search = findSchemaKeys(schema.size(), closure, budget);
      ASSERT_TRUE(search.complete);
      // Every subset, by the definition: superkeys, their minimal ones, and the largest others.
      const Set all = Set::first(schema.size());
      std::vector<Set> keys, maximal;
      for (std::uint64_t bits = 0; bits < std::uint64_t{1} << schema.size(); ++bits) {
        const Set x = setOf<Words>(bits);
        const bool superkey = *closure.close(x) == all;
        bool minimal = superkey, largest = !superkey;
        for (std::size_t i = 0; i < schema.size(); ++i) {
          const Set name = Set::single(i);
          if (x.contains(i) && superkey && *closure.close(x - name) == all) minimal = false;
          if (!x.contains(i) && !superkey && *closure.close(x | name) != all) largest = false;
        }
        if (minimal) keys.push_back(x);
        if (largest) maximal.push_back(x);
      }
      EXPECT_TRUE(search.keys == keys);
      std::vector<Set> found = search.maximalNonSuperkeys;
      std::sort(found.begin(), found.end());
      EXPECT_TRUE(found == maximal);
      manyMaximal += maximal.size() > 3 ? 1 : 0;
      for (std::size_t i = 0; i < schema.size(); ++i) {
        EXPECT_TRUE(search.alone[i] == *closure.close(Set::single(i)));
      }
    }
  }
  EXPECT_GT(manyMaximal, 100);
}

TEST(DesignDifferentialTest, SchemaKeySearchFindsEveryKeyAndMaximalNonSuperkey) {
  expectEveryKeyAndMaximalNonSuperkey<kNarrowWords>(5);
  // The wide sets on the same small schemas: only their words differ.
  expectEveryKeyAndMaximalNonSuperkey<kWideWords>(6);
}

// The key search over a landmark closure must answer as the plain closure does: on small inputs
// the key it finds is a key by definition, and on wide-shaped ones (where the landmark is taken)
// every superkey test and the key equal the plain search's.
TEST(DesignDifferentialTest, KeySearchOverALandmarkEqualsThePlainOne) {
  std::mt19937 random(29);
  const auto landmarked = [&random](LandmarkClosure& closure, const DependencyList& f,
                                    std::size_t n) {
    RankSet seeds = largestUnitComponent(f, n);
    if (seeds.empty() || random() % 4 == 0) seeds = {static_cast<Rank>(random() % n)};
    const Rank seed[] = {seeds[random() % seeds.size()]};
    closure.setLandmark(seed, [](std::size_t) { return false; });
  };
  for (const std::string& input : inputs(7, 1500)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    if (p.universe.empty()) continue;
    LandmarkClosure fast(p.ranked.dependencies, p.universe.size());
    landmarked(fast, p.ranked.dependencies, p.universe.size());
    for (int round = 0; round < 8; ++round) {
      RankSet x;
      for (Rank a : p.universe) {
        if (random() % 2 == 0) x.push_back(a);
      }
      EXPECT_EQ(isSuperkey(fast, x, p.universe),
                p.reference.closure(bitsOf(x)) == p.reference.all());
    }
    const std::vector<Bits> keys = p.reference.keys(p.reference.all());
    const RankSet key = findOneKey(p.ranked.dependencies, fast, p.universe);
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), bitsOf(key)));
  }
  int tookLandmark = 0;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE("wide-shaped input " + std::to_string(i));
    std::size_t n = 0;
    const DependencyList f = wideShaped(random, 20 + static_cast<int>(random() % 200), n);
    RankSet universe(n);
    for (Rank a = 0; a < n; ++a) universe[a] = a;
    LandmarkClosure fast(f, n);
    DependencyClosure plain(f, n);
    landmarked(fast, f, n);
    const RankSet key = findOneKey(f, plain, universe);
    ASSERT_EQ(findOneKey(f, fast, universe), key);
    for (int round = 0; round < 16; ++round) {
      // Near the key the answers differ by a name or two.
      RankSet x = key;
      for (Rank a = 0; a < n; ++a) {
        if (random() % 64 == 0) x.push_back(a);
      }
      if (!x.empty() && random() % 2 == 0) {
        x.erase(x.begin() + static_cast<std::ptrdiff_t>(random() % x.size()));
      }
      std::sort(x.begin(), x.end());
      x.erase(std::unique(x.begin(), x.end()), x.end());
      ASSERT_EQ(isSuperkey(fast, x, universe), isSuperkey(plain, x, universe));
      tookLandmark += fast.holdsLandmark() ? 1 : 0;
    }
  }
  EXPECT_GT(tookLandmark, 500);
}

// A claimed violation must hold inside the schema and break its form by definition.
void expectRealViolation(const DesignReference& ref, Bits schema, const Violation& v) {
  const Bits lhs = bitsOf(v.lhs), rhs = Bits{1} << v.rhs;
  EXPECT_EQ(lhs & ~schema, 0u);
  EXPECT_NE(rhs & schema, 0u);
  EXPECT_EQ(lhs & rhs, 0u);
  EXPECT_NE(ref.closure(lhs) & rhs, 0u) << "does not hold";
  EXPECT_NE(ref.closure(lhs) & schema, schema) << "left side is a superkey";
  const std::vector<Bits> keys = ref.keys(schema);
  Bits prime = 0;
  for (Bits k : keys) prime |= k;
  if (v.form != NormalForm::kBoyceCodd) {
    EXPECT_EQ(rhs & prime, 0u) << "right side is prime";
  }
  if (v.form == NormalForm::kSecond) {
    const Bits key = bitsOf(v.key);
    EXPECT_TRUE(std::find(keys.begin(), keys.end(), key) != keys.end());
    EXPECT_TRUE((lhs & ~key) == 0 && lhs != key);
  }
}

TEST(DesignDifferentialTest, NormalFormsMatchTheDefinitions) {
  int perForm[5] = {};
  int shortcutDecided = 0;
  for (const std::string& input : inputs(3, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    SchemaAnalyzer analyzer(p.ranked.dependencies, p.universe.size());
    SchemaAnalyzer wide(p.ranked.dependencies, p.universe.size());
    wide.setWideFrom(0);
    for (std::size_t s = 0; s < p.ranked.schemas.size(); ++s) {
      SCOPED_TRACE("schema " + std::to_string(s + 1));
      const RankSet& schema = p.ranked.schemas[s];
      const Bits r = bitsOf(schema);
      WorkBudget ample{kDefaultBudget, 0};
      const SchemaAnalysis exact = analyzer.analyze(schema, ample);
      ASSERT_TRUE(exact.decided);
      ASSERT_TRUE(exact.projection.decided);
      std::vector<BitRule> projected;
      const DependencyList& cover = exact.projection.cover;
      for (std::size_t d = 0; d < cover.size(); ++d) {
        projected.push_back(
            {bitsOf(globalRanks(cover.lhs(d), schema)), bitsOf(globalRanks(cover.rhs(d), schema))});
      }
      ASSERT_TRUE(equivalent(projected, p.reference.projection(r)));
      std::vector<Bits> keys;
      for (const RankSet& key : exact.keys.keys) keys.push_back(bitsOf(key));
      std::sort(keys.begin(), keys.end());
      ASSERT_EQ(keys, p.reference.keys(r));
      const int form = p.reference.normalForm(r);
      ASSERT_EQ(static_cast<int>(exact.normalForm) + 1, form);
      ++perForm[form];
      // One violation for each form above the one reached.
      ASSERT_EQ(exact.violations.size(), static_cast<std::size_t>(4 - form));
      for (const Violation& v : exact.violations) expectRealViolation(p.reference, r, v);

      // Without the projection only the shortcuts answer: never wrongly.
      WorkBudget tooSmall{(std::uint64_t{1} << schema.size()) - 1, 0};
      const SchemaAnalysis quick = analyzer.analyze(schema, tooSmall);
      ASSERT_FALSE(quick.projection.decided);
      if (quick.decided) {
        EXPECT_EQ(static_cast<int>(quick.normalForm) + 1, form);
        ++shortcutDecided;
      } else {
        EXPECT_LE(static_cast<int>(quick.normalForm) + 1, form);
      }
      for (const Violation& v : quick.violations) expectRealViolation(p.reference, r, v);
      for (const RankSet& key : quick.keys.keys) {
        EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), bitsOf(key)));
      }

      // Without the projection, the keys found with the maximal non-superkeys decide every form.
      WorkBudget again{kDefaultBudget, 0};
      const SchemaAnalysis byKeys = analyzer.analyze(schema, again, /*project=*/false);
      ASSERT_TRUE(byKeys.decided);
      ASSERT_FALSE(byKeys.projection.decided);
      ASSERT_TRUE(byKeys.keys.complete);
      std::vector<Bits> keysFound;
      for (const RankSet& key : byKeys.keys.keys) keysFound.push_back(bitsOf(key));
      std::sort(keysFound.begin(), keysFound.end());
      EXPECT_EQ(keysFound, keys);
      EXPECT_EQ(bitsOf(byKeys.keys.prime) | bitsOf(byKeys.keys.inNone), r);
      EXPECT_EQ(bitsOf(byKeys.keys.prime) & bitsOf(byKeys.keys.inNone), 0u);
      ASSERT_EQ(static_cast<int>(byKeys.normalForm) + 1, form);
      ASSERT_EQ(byKeys.violations.size(), static_cast<std::size_t>(4 - form));
      for (std::size_t i = 0; i < byKeys.violations.size(); ++i) {
        EXPECT_EQ(byKeys.violations[i].form, static_cast<NormalForm>(form + static_cast<int>(i)));
        expectRealViolation(p.reference, r, byKeys.violations[i]);
      }

      // The same search in wide sets gives the same answer word for word.
      WorkBudget wideBudget{kDefaultBudget, 0};
      const SchemaAnalysis byWideKeys = wide.analyze(schema, wideBudget, /*project=*/false);
      EXPECT_EQ(byWideKeys.normalForm, byKeys.normalForm);
      EXPECT_EQ(byWideKeys.keys.keys, byKeys.keys.keys);
      ASSERT_EQ(byWideKeys.violations.size(), byKeys.violations.size());
      for (std::size_t i = 0; i < byKeys.violations.size(); ++i) {
        EXPECT_EQ(byWideKeys.violations[i].lhs, byKeys.violations[i].lhs);
        EXPECT_EQ(byWideKeys.violations[i].rhs, byKeys.violations[i].rhs);
      }
    }
  }
  for (int form = 1; form <= 4; ++form) EXPECT_GT(perForm[form], 100) << form << "NF";
  EXPECT_GT(shortcutDecided, 100);
}

// The i-th name of a chain: c1, c2, ...
std::string pathName(int i) {
  std::string text = "c";
  return text.append(std::to_string(i));
}

// Long acyclic paths, each step in a schema of its own or windows over them: a chain of up to 30
// names with skips ahead and back, one- and two-name left sides, sources feeding its start and a
// grid's right and down steps, so that the reach between a schema's names is settled by the
// graphs, by a search, or left to the closure.
std::string acyclicPathsInput(std::mt19937& random) {
  const auto name = pathName;
  const int n = 6 + static_cast<int>(random() % 25);
  std::string schemas, dependencies;
  const auto add = [&](const std::string& lhs, int rhs) {
    dependencies += lhs + "->" + name(rhs) + "\n";
  };
  switch (random() % 3) {
    case 0:  // a chain
      for (int i = 1; i < n; ++i) add(name(i), i + 1);
      break;
    case 1: {  // a grid, row by row
      const int side = 2 + static_cast<int>(random() % 4);
      for (int i = 1; i <= n; ++i) {
        if (i % side != 0 && i + 1 <= n) add(name(i), i + 1);
        if (i + side <= n) add(name(i), i + side);
      }
      break;
    }
    default:  // sources feeding the chain's later half
      for (int i = n / 2; i < n; ++i) add(name(i), i + 1);
      for (int i = 1; i < n / 2; ++i) add(name(i), n / 2);
      break;
  }
  const int extra = static_cast<int>(random() % 8);
  for (int e = 0; e < extra; ++e) {
    const int a = 1 + static_cast<int>(random() % n), b = 1 + static_cast<int>(random() % n);
    const int c = 1 + static_cast<int>(random() % n);
    if (a == c) continue;
    if (random() % 2 == 0 || a == b) {
      add(name(a), c);  // ahead or, now and then, back: a cycle
    } else {
      add(name(std::min(a, b)) + "," + name(std::max(a, b)), c);
    }
  }
  if (random() % 2 == 0) {  // the steps in schemas of their own
    for (int i = 1; i < n; ++i) schemas += name(i) + "," + name(i + 1) + "\n";
  } else {  // windows
    const int width = 2 + static_cast<int>(random() % 5);
    for (int i = 1; i + width - 1 <= n; i += 1 + static_cast<int>(random() % width)) {
      for (int j = i; j < i + width; ++j) schemas += name(j) + (j + 1 < i + width ? "," : "\n");
    }
  }
  if (schemas.empty()) schemas = name(1) + "," + name(2) + "\n";
  return schemas + "\n" + dependencies;
}

// Windows over a chain with steps back through two-name left sides, ci,ci+2->ci+1, beside the
// one-name steps ci->ci+1 that give the same names (or, now and then, without some of them), and
// two-name steps ahead, ci,ci+1->ci+2: cycles that close only through pairs.
std::string backStepsInput(std::mt19937& random) {
  const auto name = pathName;
  const int n = 6 + static_cast<int>(random() % 15);
  std::string schemas, dependencies;
  for (int i = 1; i < n; ++i) {
    if (random() % 8 != 0) dependencies += name(i) + "->" + name(i + 1) + "\n";
    if (i + 2 <= n && random() % 3 != 0) {
      dependencies += name(i) + "," + name(i + 2) + "->" + name(i + 1) + "\n";
    }
    if (i + 2 <= n && random() % 6 == 0) {
      dependencies += name(i) + "," + name(i + 1) + "->" + name(i + 2) + "\n";
    }
  }
  const int width = 3 + static_cast<int>(random() % 6);
  for (int i = 1; i + width - 1 <= n; i += std::max(1, width / 2)) {
    for (int j = i; j < i + width; ++j) schemas += name(j) + (j + 1 < i + width ? "," : "\n");
  }
  return schemas + "\n" + dependencies;
}

// Windows over a chain stepped only through pairs, ci,ci+1->ci+2 and ci,ci+2->ci+1 back, its
// rules shuffled, some left out, and now and then a rule from past a window back before it, from
// one name, or with an empty left side: the names before a window join its closure only then.
std::string pairStepsInput(std::mt19937& random) {
  const auto name = pathName;
  const int n = 8 + static_cast<int>(random() % 18);
  std::vector<std::string> rules;
  for (int i = 1; i + 2 <= n; ++i) {
    if (random() % 10 != 0) rules.push_back(name(i) + "," + name(i + 1) + "->" + name(i + 2));
    if (random() % 10 != 0) rules.push_back(name(i) + "," + name(i + 2) + "->" + name(i + 1));
  }
  for (int extra = static_cast<int>(random() % 3); extra > 0; --extra) {
    const int to = 1 + static_cast<int>(random() % n), from = 1 + static_cast<int>(random() % n);
    if (from == to) continue;
    switch (random() % 3) {
      case 0:
        rules.push_back(name(from) + "->" + name(to));
        break;
      case 1:
        rules.push_back(name(std::max(from, to)) + "," + name(n) + "->" + name(std::min(from, to)));
        break;
      default:
        rules.push_back("->" + name(to));
    }
  }
  std::shuffle(rules.begin(), rules.end(), random);
  std::string schemas, dependencies;
  for (const std::string& rule : rules) dependencies += rule + "\n";
  const int width = 3 + static_cast<int>(random() % 6);
  for (int i = 1; i + width - 1 <= n; i += std::max(1, width / 2)) {
    for (int j = i; j < i + width; ++j) schemas += name(j) + (j + 1 < i + width ? "," : "\n");
  }
  return schemas + "\n" + dependencies;
}

// The projection's shortcut past closures (which names of a schema each one reaches, by the
// graphs of F and a search cut short at any cap) keeps the projection of the definition and the
// very list of the walk without it; the forms on these shapes match the definitions, with the
// projection and without it.
TEST(DesignDifferentialTest, ProjectionAlongLongPathsMatchesTheDefinition) {
  std::mt19937 random(43), backRandom(44), pairRandom(45);
  int settledByGraphs = 0;
  for (int i = 0; i < 1200; ++i) {
    const std::string input = i < 600   ? acyclicPathsInput(random)
                              : i < 900 ? backStepsInput(backRandom)
                                        : pairStepsInput(pairRandom);
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    const std::size_t n = p.universe.size();
    SchemaAnalyzer analyzer(p.ranked.dependencies, n);
    for (const RankSet& schema : p.ranked.schemas) {
      const Bits r = bitsOf(schema);
      DependencyClosure plainClosure(p.ranked.dependencies, n);
      WorkBudget plainWork{kDefaultBudget, 0};
      const Projection plain = projectDependencies(plainClosure, schema, plainWork);
      ASSERT_TRUE(plain.decided);
      for (const std::size_t cap :
           {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{512}}) {
        SCOPED_TRACE("search cap " + std::to_string(cap));
        SchemaReach reach(p.ranked.dependencies, n);
        reach.setSearchCap(cap);
        DependencyClosure closure(p.ranked.dependencies, n);
        WorkBudget work{kDefaultBudget, 0};
        const Projection fast = projectDependencies(closure, schema, work, &reach);
        ASSERT_TRUE(fast.decided);
        std::vector<BitRule> projected;
        for (std::size_t d = 0; d < fast.cover.size(); ++d) {
          projected.push_back({bitsOf(globalRanks(fast.cover.lhs(d), schema)),
                               bitsOf(globalRanks(fast.cover.rhs(d), schema))});
        }
        ASSERT_TRUE(equivalent(projected, p.reference.projection(r)));
        expectSameList(fast.cover, plain.cover);
        EXPECT_LE(work.used, plainWork.used);
        if (cap == 512 && work.used < plainWork.used) ++settledByGraphs;
      }
      WorkBudget ample{kDefaultBudget, 0};
      const SchemaAnalysis analysis = analyzer.analyze(schema, ample);
      ASSERT_TRUE(analysis.decided);
      ASSERT_EQ(static_cast<int>(analysis.normalForm) + 1, p.reference.normalForm(r));
      std::vector<Bits> keys;
      for (const RankSet& key : analysis.keys.keys) keys.push_back(bitsOf(key));
      std::sort(keys.begin(), keys.end());
      ASSERT_EQ(keys, p.reference.keys(r));
      for (const Violation& v : analysis.violations) expectRealViolation(p.reference, r, v);
      // Without the projection: the superkey tests and the key search's closures.
      WorkBudget again{kDefaultBudget, 0};
      const SchemaAnalysis byKeys = analyzer.analyze(schema, again, /*project=*/false);
      ASSERT_TRUE(byKeys.decided);
      ASSERT_EQ(byKeys.normalForm, analysis.normalForm);
      std::vector<Bits> keysFound;
      for (const RankSet& key : byKeys.keys.keys) keysFound.push_back(bitsOf(key));
      std::sort(keysFound.begin(), keysFound.end());
      ASSERT_EQ(keysFound, keys);
      for (const Violation& v : byKeys.violations) expectRealViolation(p.reference, r, v);
    }
  }
  EXPECT_GT(settledByGraphs, 750);
}

// Past the schema key search's width only the shortcuts and, where the schema holds every name
// of F, F's own keys over it answer: whatever they decide matches the definitions.
TEST(DesignDifferentialTest, SchemasPastTheKeySearchAreDecidedRightly) {
  int decided = 0, byKeysOfF = 0, atLeastSecond = 0;
  for (const std::string& input : inputs(5, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    SchemaAnalyzer analyzer(p.ranked.dependencies, p.universe.size());
    analyzer.setKeyedUpTo(0);
    for (std::size_t s = 0; s < p.ranked.schemas.size(); ++s) {
      SCOPED_TRACE("schema " + std::to_string(s + 1));
      const RankSet& schema = p.ranked.schemas[s];
      const Bits r = bitsOf(schema);
      const int form = p.reference.normalForm(r);
      WorkBudget budget{kDefaultBudget, 0};
      const SchemaAnalysis a = analyzer.analyze(schema, budget, /*project=*/false);
      for (const Violation& v : a.violations) expectRealViolation(p.reference, r, v);
      if (!a.decided) {
        EXPECT_LE(static_cast<int>(a.normalForm) + 1, form);
        atLeastSecond += a.normalForm >= NormalForm::kSecond ? 1 : 0;
        continue;
      }
      ++decided;
      ASSERT_EQ(static_cast<int>(a.normalForm) + 1, form);
      EXPECT_EQ(a.violations.size(), static_cast<std::size_t>(4 - form));
      if (!a.keys.complete) continue;
      ++byKeysOfF;
      std::vector<Bits> keys;
      for (const RankSet& key : a.keys.keys) keys.push_back(bitsOf(key));
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(keys, p.reference.keys(r));
    }
  }
  EXPECT_GT(decided, 1000);
  EXPECT_GT(byKeysOfF, 300);
  EXPECT_GT(atLeastSecond, 10);
}

// One schema of 14 to 22 names: a chain through some of them and a few random dependencies, so
// that the projection may start at one budget and run out at a larger one.
std::string budgetInput(std::mt19937& random) {
  const int names = std::uniform_int_distribution<int>(14, 22)(random);
  std::string text;
  const auto name = [&text](int i) { text.append("A").append(std::to_string(i)); };
  for (int i = 0; i < names; ++i) {
    if (i != 0) text += ',';
    name(i);
  }
  text += "\n\n";
  const int chain = std::uniform_int_distribution<int>(0, names - 1)(random);
  for (int i = 0; i < chain; ++i) {
    name(i);
    text += "->";
    name(i + 1);
    text += '\n';
  }
  std::uniform_int_distribution<int> any(0, names - 1);
  for (int extra = std::uniform_int_distribution<int>(0, 4)(random); extra > 0; --extra) {
    name(any(random));
    if (any(random) % 2 == 0) {
      text += ',';
      name(any(random));
    }
    text += "->";
    name(any(random));
    text += '\n';
  }
  return text;
}

TEST(DesignDifferentialTest, ALargerBudgetNeverDecidesLess) {
  std::mt19937 random(17);
  std::string chain;
  for (int i = 0; i < 20; ++i) chain.append(i == 0 ? "A" : ",A").append(std::to_string(i));
  chain += "\n\n";
  for (int i = 0; i + 1 < 20; ++i) {
    chain.append("A").append(std::to_string(i)).append("->A").append(std::to_string(i + 1));
    chain += '\n';
  }
  std::vector<std::string> cases{chain};
  for (int i = 0; i < 30; ++i) cases.push_back(budgetInput(random));
  const std::uint64_t budgets[] = {300, 3'000, 30'000, 300'000, 1'500'000, 3'000'000};
  int projectionRanOut = 0;
  for (const std::string& input : cases) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Decomposition record = test_support::parseInput(input);
    const RankedRecord ranked = rankRecord(record);
    SchemaAnalyzer analyzer(ranked.dependencies, ranked.names.size());
    std::optional<NormalForm> first;  // at the smallest budget that decided
    for (std::uint64_t limit : budgets) {
      SCOPED_TRACE("budget " + std::to_string(limit));
      WorkBudget budget{limit, 0};
      const SchemaAnalysis a = analyzer.analyze(ranked.schemas.front(), budget);
      const bool ranOut =
          !a.projection.decided && a.projection.stop == ProjectionStop::kClosuresOverBudget;
      projectionRanOut += ranOut ? 1 : 0;
      if (first) {
        ASSERT_TRUE(a.decided);
        EXPECT_EQ(a.normalForm, *first);
      } else if (a.decided) {
        first = a.normalForm;
      }
      if (input == chain && limit >= 1'000) {
        EXPECT_TRUE(a.decided);
        EXPECT_EQ(a.normalForm, NormalForm::kSecond);
      }
    }
  }
  EXPECT_GT(projectionRanOut, 10);
}

void expectSound(const Prepared& p, const Synthesis& synthesis, int form) {
  ASSERT_TRUE(synthesis.decided);
  std::vector<Bits> schemas;
  Bits covered = 0;
  for (const RankSet& schema : synthesis.schemas) {
    schemas.push_back(bitsOf(schema));
    covered |= schemas.back();
    EXPECT_GE(p.reference.normalForm(schemas.back()), form) << "schema " << schemas.size();
  }
  EXPECT_EQ(covered, p.reference.all());
  for (std::size_t i = 0; i < schemas.size(); ++i) {
    for (std::size_t j = 0; j < schemas.size(); ++j) {
      EXPECT_TRUE(i == j || (schemas[i] & ~schemas[j]) != 0) << i << " inside " << j;
    }
  }
  EXPECT_TRUE(p.reference.lossless(schemas));
}

TEST(DesignDifferentialTest, SynthesesAreLosslessInFormAndOrderFree) {
  std::mt19937 random(9);
  for (const std::string& input : inputs(4, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    const Decomposition& record = p.record;
    if (p.universe.empty()) continue;
    const Synthesis third = synthesizeThirdNormalForm(p.ranked.dependencies, p.universe.size());
    expectSound(p, third, 3);
    const Decomposition thirdRecord = synthesizedRecord(record, p.ranked, third.schemas);
    EXPECT_TRUE(lostDependencies(thirdRecord).empty());
    EXPECT_TRUE(
        reference::parseInput(schemasText(thirdRecord) + "\n" + dependenciesText(thirdRecord))
            .preservesDependencies());

    const Synthesis bcnf =
        synthesizeBoyceCodd(p.ranked.dependencies, p.universe.size(), kDefaultBudget);
    expectSound(p, bcnf, 4);
    const Decomposition bcnfRecord = synthesizedRecord(record, p.ranked, bcnf.schemas);
    const reference::ReferenceDecomposition slow =
        reference::parseInput(schemasText(bcnfRecord) + "\n" + dependenciesText(bcnfRecord));
    std::vector<std::size_t> expectedLost;
    for (std::size_t d = 0; d < slow.dependencies.size(); ++d) {
      if (!slow.preserves(slow.dependencies[d])) expectedLost.push_back(d);
    }
    EXPECT_EQ(lostDependencies(bcnfRecord), expectedLost);
    EXPECT_EQ(bcnf.lost, expectedLost);

    const Prepared shuffled = prepare(test_support::shuffledLines(input, random));
    EXPECT_EQ(synthesizeThirdNormalForm(shuffled.ranked.dependencies, p.universe.size()).schemas,
              third.schemas);
    EXPECT_EQ(synthesizeBoyceCodd(shuffled.ranked.dependencies, p.universe.size(), kDefaultBudget)
                  .schemas,
              bcnf.schemas);
  }
}

// The dependencies of the input that `schemas` lose, by the slow preservation test.
std::size_t slowLostCount(const Prepared& p, const std::vector<RankSet>& schemas) {
  const Decomposition record = synthesizedRecord(p.record, p.ranked, schemas);
  const reference::ReferenceDecomposition slow =
      reference::parseInput(schemasText(record) + "\n" + dependenciesText(record));
  return static_cast<std::size_t>(
      std::count_if(slow.dependencies.begin(), slow.dependencies.end(),
                    [&slow](const auto& d) { return !slow.preserves(d); }));
}

// One relation under Ai,B->Ci and Ci->B for i up to 2..6 and a few dependencies more among its
// names: every 3NF schema breaks BCNF and the relation splits one violation at a time, many
// splits deep, each part going on from the rules its schema had already passed.
std::string deepSplitInput(std::mt19937& random) {
  const int n = 2 + static_cast<int>(random() % 5);
  std::vector<std::string> names{"B"};
  std::string dependencies;
  for (int i = 1; i <= n; ++i) {
    std::string a = "A", c = "C";
    a.append(std::to_string(i));
    c.append(std::to_string(i));
    dependencies.append(a).append(",B->").append(c).append("\n");
    dependencies.append(c).append("->B\n");
    names.push_back(std::move(a));
    names.push_back(std::move(c));
  }
  const auto any = [&]() -> const std::string& { return names[random() % names.size()]; };
  for (int extra = static_cast<int>(random() % 4); extra > 0; --extra) {
    std::string lhs = any();
    if (random() % 2 == 0) lhs.append(",").append(any());
    const std::string& rhs = any();
    if (lhs.find(rhs) == std::string::npos)
      dependencies.append(lhs).append("->").append(rhs) += '\n';
  }
  std::string schema;
  for (const std::string& name : names) schema.append(schema.empty() ? "" : ",").append(name);
  return schema.append("\n\n").append(dependencies);
}

TEST(DesignDifferentialTest, BoyceCoddSplitsOnlyWhatViolatesAndLosesLessThanSplittingAll) {
  int splitsSeen = 0, splitsByRule = 0, fromU = 0, keptWhole = 0, fewerLost = 0, moreLost = 0,
      runs = 0;
  std::size_t lostNow = 0, lostBefore = 0;
  std::vector<std::string> texts = inputs(21, 4000);
  std::mt19937 deep(24);
  for (int i = 0; i < 400; ++i) texts.push_back(deepSplitInput(deep));
  for (const std::string& input : texts) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    if (p.universe.empty()) continue;
    const DependencyList& f = p.ranked.dependencies;
    const std::size_t n = p.universe.size();
    const Synthesis bcnf = synthesizeBoyceCodd(f, n, kDefaultBudget);
    expectSound(p, bcnf, 4);
    const std::size_t lost = slowLostCount(p, bcnf.schemas);
    EXPECT_EQ(bcnf.lost.size(), lost);
    const std::size_t oldLost = slowLostCount(p, reference::overSplittingBoyceCodd(f, n));
    fewerLost += lost < oldLost ? 1 : 0;
    moreLost += lost > oldLost ? 1 : 0;
    lostNow += lost, lostBefore += oldLost;
    ++runs;

    // Each split is a violation by the definitions: its left side is no superkey of the schema
    // and its right side is the rest of the left side's closure there.
    const auto expectRealSplits = [&p, &splitsSeen, &splitsByRule](const Synthesis& s) {
      SplitReplay replay(s.splits);
      while (replay.next()) {
        const SchemaSplit& split = s.splits[replay.index()];
        const Bits schema = bitsOf(replay.schema()), lhs = bitsOf(split.lhs);
        EXPECT_EQ(split.size, replay.schema().size());
        const Bits closure = p.reference.closure(lhs) & schema;
        EXPECT_NE(closure, schema);
        EXPECT_EQ(lhs & ~schema, 0u);
        EXPECT_EQ(bitsOf(split.rhs), closure & ~lhs);
        EXPECT_NE(bitsOf(split.rhs), 0u);
        EXPECT_EQ(bitsOf(firstPart(split)), lhs | bitsOf(split.rhs));
        EXPECT_EQ(bitsOf(replay.rest()), schema & ~bitsOf(split.rhs));
        EXPECT_LT(p.reference.normalForm(schema), 4);
        // Where a dependency of F breaks the schema, the first one in name order splits it.
        if (const auto first = p.reference.firstViolatingLeftSide(schema)) {
          EXPECT_EQ(lhs, *first);
          ++splitsByRule;
        }
        ++splitsSeen;
      }
    };
    expectRealSplits(bcnf);

    // From the 3NF schemas: each in BCNF comes out whole.
    const Synthesis third = synthesizeThirdNormalForm(f, n);
    const Synthesis fromThird = splitToBoyceCodd(f, n, third.schemas, kDefaultBudget);
    ASSERT_TRUE(fromThird.decided);
    expectRealSplits(fromThird);
    // Closures in which each rule waits on its rarest name find the same splits, from the 3NF
    // schemas and from U.
    const Synthesis waiting = splitToBoyceCodd(f, n, third.schemas, kDefaultBudget, nullptr, 1);
    ASSERT_TRUE(waiting.decided);
    expectRealSplits(waiting);
    for (const RankSet& schema : waiting.schemas) {
      EXPECT_EQ(p.reference.normalForm(bitsOf(schema)), 4);
    }
    EXPECT_EQ(waiting.schemas, fromThird.schemas);
    const Synthesis fromUWaiting = splitToBoyceCodd(f, n, {p.universe}, kDefaultBudget, nullptr, 1);
    if (fromUWaiting.decided) expectRealSplits(fromUWaiting);
    bool allInForm = true;
    for (const RankSet& schema : third.schemas) {
      if (p.reference.normalForm(bitsOf(schema)) != 4) {
        allInForm = false;
        continue;
      }
      ++keptWhole;
      EXPECT_NE(std::find(fromThird.schemas.begin(), fromThird.schemas.end(), schema),
                fromThird.schemas.end());
    }
    // Then the 3NF schemas themselves are the answer, and they lose nothing.
    if (allInForm) {
      EXPECT_TRUE(fromThird.splits.empty());
      EXPECT_EQ(lost, 0u);
    }
    // The one kept loses fewer, or as many in fewer schemas, or is the 3NF one.
    if (bcnf.fromThirdNormalForm) {
      EXPECT_EQ(bcnf.schemas, fromThird.schemas);
    } else {
      ++fromU;
      const std::size_t thirdLost = slowLostCount(p, fromThird.schemas);
      EXPECT_TRUE(lost < thirdLost ||
                  (lost == thirdLost && bcnf.schemas.size() < fromThird.schemas.size()));
    }
  }
  EXPECT_GT(splitsSeen, 500);
  EXPECT_GT(splitsByRule, 300);
  EXPECT_GT(keptWhole, 1000);
  EXPECT_GT(fromU, 10);
  // Splitting only on violations can lose more than a split on a superkey that the old way
  // made (A,C,D,F under C,D->A,F and A,F->C: every violation split loses two, its split into
  // A,C,D and C,D,F one), but that is rare and far outweighed.
  EXPECT_GT(fewerLost, 20 * moreLost);
  EXPECT_LT(lostNow, lostBefore) << lostNow << " lost, before " << lostBefore << "; fewer in "
                                 << fewerLost << ", more in " << moreLost << " of " << runs
                                 << "; from U " << fromU << ", whole " << keptWhole << ", splits "
                                 << splitsSeen;
  EXPECT_LT(200 * moreLost, runs);
}

// The pair test's verdicts against the normal form by the definitions, with and without the
// derivable names given.
TEST(DesignDifferentialTest, PairTestProvesOrBreaksBoyceCodd) {
  std::mt19937 random(23);
  int proved = 0, broken = 0, open = 0;
  for (const std::string& input : inputs(22, 2000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    DependencyClosure closure(p.ranked.dependencies, p.universe.size());
    RankSet schema;
    for (Rank r : p.universe) {
      if (random() % 3 != 0) schema.push_back(r);
    }
    if (schema.size() < 2) continue;
    RankSet derivable;
    for (Rank a : schema) {
      if ((p.reference.closure(bitsOf(schema) & ~(Bits{1} << a)) >> a & 1) != 0) {
        derivable.push_back(a);
      }
    }
    const int form = p.reference.normalForm(bitsOf(schema));
    const PairTest all =
        boyceCoddPairTest(schema, schema, pairReach(closure), [] { return false; });
    const PairTest some =
        boyceCoddPairTest(schema, derivable, pairReach(closure), [] { return false; });
    EXPECT_EQ(some.verdict, all.verdict);
    EXPECT_EQ(some.rest, all.rest);
    EXPECT_EQ(some.derived, all.derived);
    switch (all.verdict) {
      case PairVerdict::kNoPair:
        EXPECT_EQ(form, 4);
        ++proved;
        break;
      case PairVerdict::kBroken: {
        EXPECT_LT(form, 4);
        const Bits reached = p.reference.closure(bitsOf(all.rest));
        EXPECT_NE(reached >> all.derived & 1, 0u);
        EXPECT_EQ(reached >> all.other & 1, 0u);
        ++broken;
        break;
      }
      case PairVerdict::kOpen:
        ++open;
        break;
      case PairVerdict::kStopped:
        ADD_FAILURE() << "no budget to run out";
        break;
    }
    // Out of budget after the first pair: stopped, unless that pair broke it.
    int calls = 0;
    const PairTest cut =
        boyceCoddPairTest(schema, schema, pairReach(closure), [&calls] { return ++calls > 1; });
    if (cut.verdict == PairVerdict::kBroken) {
      EXPECT_EQ(all.verdict, PairVerdict::kBroken);
      EXPECT_EQ(cut.rest, all.rest);
    } else {
      EXPECT_EQ(cut.verdict, PairVerdict::kStopped);
    }
  }
  EXPECT_GT(proved, 100);
  EXPECT_GT(broken, 100);
  EXPECT_GT(open, 10);
}

TEST(DesignDifferentialTest, ClosureStepsReplayToTheClosure) {
  std::mt19937 random(11);
  for (const std::string& input : inputs(5, 2000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    DependencyClosure closure(p.ranked.dependencies, p.universe.size());
    closure.recordFirings(true);
    RankSet start;
    for (Rank r : p.universe) {
      if (random() % 3 == 0) start.push_back(r);
    }
    closure.compute(start);
    const RankSet members(closure.members().begin(), closure.members().end());
    ASSERT_EQ(bitsOf(members), p.reference.closure(bitsOf(start)));
    // Replayed in order, each step's left side is already reached and it adds only new names.
    Bits reached = bitsOf(start);
    for (const auto& firing : closure.firings()) {
      const Bits lhs = bitsOf(p.ranked.dependencies.lhs(firing.rule));
      const Bits rhs = bitsOf(p.ranked.dependencies.rhs(firing.rule));
      const Bits added = bitsOf(closure.members().subspan(firing.begin, firing.end - firing.begin));
      ASSERT_EQ(lhs & ~reached, 0u);
      ASSERT_EQ(added & ~rhs, 0u);
      ASSERT_EQ(added & reached, 0u);
      ASSERT_NE(added, 0u);
      reached |= added;
    }
    EXPECT_EQ(reached, bitsOf(members));
  }
}

// Grading, against the definitions: right answers, in any order and of any of the many minimal
// covers, earn full marks; mutated ones are caught exactly when the definitions say they are
// wrong; every table and derivation behind an objection is checked again here.

RankSet ranksOf(Bits bits) {
  RankSet ranks;
  for (; bits != 0; bits &= bits - 1) ranks.push_back(static_cast<Rank>(std::countr_zero(bits)));
  return ranks;
}

DependencyList listOf(const std::vector<BitRule>& rules) {
  DependencyList list;
  for (const BitRule& r : rules) list.add(ranksOf(r.lhs), ranksOf(r.rhs));
  return list;
}

// Where the two rows agree, read from the rows themselves.
Bits agreement(const TwoRows& rows) {
  Bits agree = 0;
  for (std::size_t a = 0; a < rows.first.size(); ++a) {
    if (rows.first[a] == rows.second[a]) agree |= Bits{1} << a;
  }
  return agree;
}

bool satisfiedBy(Bits agree, BitRule rule) {
  return (rule.lhs & ~agree) != 0 || (rule.rhs & ~agree) == 0;
}

// The rows satisfy every rule of `holds` and break the objection's dependency, and they agree
// exactly on the closure of its left side under `holds`.
void expectTable(const NotImplied& why, const std::vector<BitRule>& holds) {
  const Bits agree = agreement(why.rows);
  for (const BitRule& r : holds) ASSERT_TRUE(satisfiedBy(agree, r));
  const BitRule broken{bitsOf(why.lhs), bitsOf(why.rhs)};
  ASSERT_FALSE(satisfiedBy(agree, broken));
  ASSERT_EQ(agree, reference::closureUnder(holds, broken.lhs));
  ASSERT_EQ(bitsOf(why.closure), agree);
}

// Each step fires a rule whose left side is already reached and adds only its right side; the
// replay reaches `target`.
void expectReplay(const Derivation& derivation, const std::vector<BitRule>& rules, Bits start,
                  Rank target) {
  Bits reached = start;
  for (const Derivation::Step& step : derivation.steps) {
    ASSERT_LT(step.rule, rules.size());
    ASSERT_EQ(rules[step.rule].lhs & ~reached, 0u);
    ASSERT_EQ(bitsOf(step.adds) & ~rules[step.rule].rhs, 0u);
    reached |= bitsOf(step.adds);
  }
  ASSERT_TRUE(reached >> target & 1);
}

Bits randomSubset(std::mt19937& random, Bits all) { return static_cast<Bits>(random()) & all; }

TEST(DesignDifferentialTest, GradedClosuresSplitExactlyAndExplainEachName) {
  std::mt19937 random(31);
  int caughtWrong = 0, caughtMissing = 0;
  for (const std::string& input : inputs(12, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    if (p.universe.empty()) continue;  // no name to drop, add or swap
    const Bits all = p.reference.all();
    const Bits x = randomSubset(random, all);
    const Bits closed = p.reference.closure(x);
    // The right answer, then one with a name dropped and a name added at random.
    Bits answers[] = {closed, closed ^ (Bits{1} << (random() % p.universe.size())),
                      randomSubset(random, all)};
    for (Bits answer : answers) {
      const ClosureGrade g =
          gradeClosure(p.ranked.dependencies, p.universe.size(), ranksOf(x), ranksOf(answer));
      ASSERT_EQ(bitsOf(g.right), answer & closed);
      ASSERT_EQ(bitsOf(g.wrong), answer & ~closed);
      ASSERT_EQ(bitsOf(g.missing), closed & ~answer);
      ASSERT_EQ(g.summary.allRight(), answer == closed);
      if (answer == closed) {
        ASSERT_EQ(g.summary.score(), 1.0);
      }
      ASSERT_EQ(g.whyMissing.size(), g.missing.size());
      for (std::size_t m = 0; m < g.missing.size(); ++m) {
        expectReplay(g.whyMissing[m], p.reference.dependencies, x, g.missing[m]);
        ++caughtMissing;
      }
      ASSERT_EQ(g.wrongWitness.has_value(), !g.wrong.empty());
      if (g.wrongWitness) {
        expectTable(*g.wrongWitness, p.reference.dependencies);
        // The steps replay to the closure and never add a wrong name.
        Bits reached = x;
        for (const Derivation::Step& step : g.steps.steps) reached |= bitsOf(step.adds);
        ASSERT_EQ(reached, closed);
        ++caughtWrong;
      }
    }
  }
  EXPECT_GT(caughtWrong, 1000);
  EXPECT_GT(caughtMissing, 1000);
}

TEST(DesignDifferentialTest, GradedKeysAreRightExactlyWhenTheyAreTheKeys) {
  std::mt19937 random(32);
  int mutated = 0;
  for (const std::string& input : inputs(13, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    if (p.universe.empty()) continue;  // no name to drop, add or swap
    const Bits all = p.reference.all();
    const std::vector<Bits> keys = p.reference.keys(all);
    DependencyClosure closure(p.ranked.dependencies, p.universe.size());
    WorkBudget budget{kDefaultBudget, 0};
    const KeyList search = findKeys(p.ranked.dependencies, closure, p.universe, budget);
    ASSERT_TRUE(search.complete);

    std::vector<std::vector<Bits>> answers;
    std::vector<Bits> shuffled = keys;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    answers.push_back(shuffled);
    if (keys.size() > 1) {  // a key dropped
      answers.push_back(std::vector<Bits>(shuffled.begin() + 1, shuffled.end()));
    }
    const Bits key = shuffled.front();
    if (key != all) {  // a superkey added: a key and one more name
      Bits more = 0;
      while (more == 0) more = (Bits{1} << (random() % p.universe.size())) & ~key;
      answers.push_back(shuffled);
      answers.back().push_back(key | more);
    }
    answers.push_back(shuffled);  // a key repeated
    answers.back().push_back(key);
    for (int i = 0; i < 2; ++i) {  // a name swapped, a random set
      std::vector<Bits> swapped = shuffled;
      swapped.front() =
          i == 0 ? key ^ (Bits{1} << (random() % p.universe.size())) : randomSubset(random, all);
      answers.push_back(swapped);
    }

    for (const std::vector<Bits>& answer : answers) {
      std::vector<RankSet> sets;
      for (Bits b : answer) sets.push_back(ranksOf(b));
      const KeysGrade g = gradeKeys(p.ranked.dependencies, p.universe.size(), sets, search);
      std::vector<Bits> distinct = answer;
      std::sort(distinct.begin(), distinct.end());
      const bool repeats = std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end();
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      const bool right = !repeats && distinct == keys;
      ASSERT_EQ(g.summary.allRight(), right);
      if (answer != shuffled) {
        mutated += right ? 0 : 1;
      } else {
        ASSERT_EQ(g.summary.score(), 1.0);
      }
      for (std::size_t k = 0; k < answer.size(); ++k) {
        const KeyItem& item = g.items[k];
        const bool first =
            std::find(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(k), answer[k]) ==
            answer.begin() + static_cast<std::ptrdiff_t>(k);
        const bool isKey = std::binary_search(keys.begin(), keys.end(), answer[k]);
        const bool superkey = p.reference.closure(answer[k]) == all;
        switch (item.verdict) {
          case KeyItem::Verdict::kKey:
            ASSERT_TRUE(first && isKey);
            break;
          case KeyItem::Verdict::kRepeated:
            ASSERT_FALSE(first);
            ASSERT_EQ(answer[item.repeats], answer[k]);
            break;
          case KeyItem::Verdict::kNotSuperkey:
            ASSERT_TRUE(first && !superkey);
            expectTable(*item.notSuperkey, p.reference.dependencies);
            ASSERT_EQ(bitsOf(item.notSuperkey->rhs), all & ~p.reference.closure(answer[k]));
            break;
          case KeyItem::Verdict::kNotMinimal: {
            ASSERT_TRUE(first && superkey && !isKey);
            const Bits smaller = bitsOf(item.smallerKey);
            ASSERT_TRUE(std::binary_search(keys.begin(), keys.end(), smaller));
            ASSERT_EQ(smaller & ~answer[k], 0u);
            ASSERT_EQ(bitsOf(item.smallerClosure), all);
            break;
          }
        }
      }
      std::vector<Bits> missing;
      for (const RankSet& m : g.missing) missing.push_back(bitsOf(m));
      std::vector<Bits> expected;
      for (Bits k : keys) {
        if (std::find(answer.begin(), answer.end(), k) == answer.end()) expected.push_back(k);
      }
      ASSERT_EQ(missing, expected);
    }
  }
  EXPECT_GT(mutated, 5000);
}

// A minimal cover built from the definitions in a random order: another of F's minimal covers.
std::vector<BitRule> randomMinimalCover(const std::vector<BitRule>& f, std::mt19937& random) {
  std::vector<BitRule> simple;
  for (const BitRule& r : f) {
    for (Bits rest = r.rhs & ~r.lhs; rest != 0; rest &= rest - 1) {
      simple.push_back({r.lhs, rest & -rest});
    }
  }
  std::shuffle(simple.begin(), simple.end(), random);
  for (BitRule& r : simple) {
    std::vector<Bits> names;
    for (Bits rest = r.lhs; rest != 0; rest &= rest - 1) names.push_back(rest & -rest);
    std::shuffle(names.begin(), names.end(), random);
    for (Bits b : names) {
      if (DesignReference::implies(f, {r.lhs & ~b, r.rhs})) r.lhs &= ~b;
    }
  }
  const auto less = [](BitRule a, BitRule b) {
    return std::tie(a.lhs, a.rhs) < std::tie(b.lhs, b.rhs);
  };
  const auto same = [](BitRule a, BitRule b) { return a.lhs == b.lhs && a.rhs == b.rhs; };
  std::sort(simple.begin(), simple.end(), less);
  simple.erase(std::unique(simple.begin(), simple.end(), same), simple.end());
  std::shuffle(simple.begin(), simple.end(), random);
  for (std::size_t i = 0; i < simple.size();) {
    std::vector<BitRule> others = simple;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    if (DesignReference::implies(others, simple[i])) {
      simple = others;
    } else {
      ++i;
    }
  }
  return simple;
}

std::vector<BitRule> merged(const std::vector<BitRule>& rules) {
  std::vector<BitRule> out;
  for (const BitRule& r : rules) {
    auto at = std::find_if(out.begin(), out.end(), [&r](BitRule o) { return o.lhs == r.lhs; });
    if (at == out.end()) {
      out.push_back(r);
    } else {
      at->rhs |= r.rhs;
    }
  }
  return out;
}

// The definitions: a minimal cover is equivalent to F, has one name on each right side, no
// trivial or repeated part, no part that the others imply and no left-side name that the answer
// lets go; a canonical one is such a cover merged, each left side once.
bool referenceVerdict(DependencyKind kind, const std::vector<BitRule>& answer,
                      const std::vector<BitRule>& f) {
  if (!equivalent(answer, f)) return false;
  if (kind == DependencyKind::kEquivalent) return true;
  std::vector<BitRule> parts;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const BitRule& r = answer[i];
    if ((r.lhs & r.rhs) != 0) return false;
    if (kind == DependencyKind::kCover && std::popcount(r.rhs) != 1) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kind == DependencyKind::kCanonical && answer[j].lhs == r.lhs) return false;
    }
    for (Bits rest = r.rhs; rest != 0; rest &= rest - 1) parts.push_back({r.lhs, rest & -rest});
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::vector<BitRule> others = parts;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    if (DesignReference::implies(others, parts[i])) return false;
    for (Bits rest = parts[i].lhs; rest != 0; rest &= rest - 1) {
      if (DesignReference::implies(parts, {parts[i].lhs & ~(rest & -rest), parts[i].rhs})) {
        return false;
      }
    }
  }
  return true;
}

// Every objection of the grade, checked again against the definitions.
void expectObjectionsHold(const DependencyGrade& g, const std::vector<BitRule>& answer,
                          const std::vector<BitRule>& f) {
  const std::vector<BitRule> parts = rulesOf(g.parts);
  ASSERT_TRUE(equivalent(parts, answer));
  for (std::size_t i = 0; i < g.items.size(); ++i) {
    const DependencyItem& item = g.items[i];
    ASSERT_EQ(item.notImplied.has_value(), !DesignReference::implies(f, answer[i]));
    if (item.notImplied) expectTable(*item.notImplied, f);
    for (const DependencyItem::Extraneous& e : item.extraneous) {
      ASSERT_TRUE(answer[i].lhs >> e.name & 1);
      ASSERT_TRUE(answer[i].rhs >> e.target & 1);
      expectReplay(e.why, parts, answer[i].lhs & ~(Bits{1} << e.name), e.target);
    }
    for (const DependencyItem::Redundant& r : item.redundant) {
      ASSERT_TRUE(answer[i].rhs >> r.target & 1);
      // Derived by the others: no step fires this very part.
      for (const Derivation::Step& step : r.why.steps) {
        ASSERT_FALSE(g.itemOf[step.rule] == i && parts[step.rule].rhs == Bits{1} << r.target);
      }
      expectReplay(r.why, parts, answer[i].lhs, r.target);
    }
    if (item.repeats) {
      // Every part of it came on an earlier item, the one named among them.
      ASSERT_LT(*item.repeats, i);
      ASSERT_EQ(answer[*item.repeats].lhs, answer[i].lhs);
      Bits before = 0;
      for (std::size_t j = 0; j < i; ++j) {
        if (answer[j].lhs == answer[i].lhs) before |= answer[j].rhs;
      }
      ASSERT_EQ(answer[i].rhs & ~before & ~answer[i].lhs, 0u);
    }
    if (item.sameLeftAs) {
      ASSERT_EQ(answer[*item.sameLeftAs].lhs, answer[i].lhs);
    }
  }
  std::size_t missing = 0;
  for (std::size_t d = 0; d < f.size(); ++d) {
    if (DesignReference::implies(parts, f[d])) continue;
    ASSERT_LT(missing, g.missing.size());
    ASSERT_EQ(g.missing[missing].dependency, d);
    expectTable(g.missing[missing].why, parts);
    ++missing;
  }
  ASSERT_EQ(missing, g.missing.size());
}

TEST(DesignDifferentialTest, GradedCoversAreRightExactlyWhenTheDefinitionsSaySo) {
  std::mt19937 random(33);
  int caught = 0, otherCovers = 0;
  const DependencyKind kinds[] = {DependencyKind::kCover, DependencyKind::kCanonical,
                                  DependencyKind::kEquivalent};
  for (const std::string& input : inputs(14, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    if (p.universe.empty()) continue;  // no name to drop, add or swap
    const std::vector<BitRule>& f = p.reference.dependencies;
    const Cover ours = minimalCover(p.ranked.dependencies, p.universe.size());
    const std::vector<BitRule> theirs = randomMinimalCover(f, random);
    otherCovers +=
        rulesOf(ours.minimal).size() != theirs.size() ||
                !std::equal(theirs.begin(), theirs.end(), rulesOf(ours.minimal).begin(),
                            [](BitRule a, BitRule b) { return a.lhs == b.lhs && a.rhs == b.rhs; })
            ? 1
            : 0;
    for (DependencyKind kind : kinds) {
      const auto shaped = [kind](const std::vector<BitRule>& cover) {
        return kind == DependencyKind::kCanonical ? merged(cover) : cover;
      };
      // Right answers: our cover, another one, and F itself when only equivalence is asked.
      std::vector<std::vector<BitRule>> right = {shaped(rulesOf(ours.minimal)), shaped(theirs)};
      if (kind == DependencyKind::kEquivalent) right.push_back(f);
      for (const std::vector<BitRule>& answer : right) {
        const DependencyGrade g =
            gradeDependencies(kind, p.ranked.dependencies, p.universe.size(), listOf(answer));
        ASSERT_TRUE(g.summary.allRight()) << "a right answer of kind " << static_cast<int>(kind);
        ASSERT_EQ(g.summary.score(), 1.0);
        expectObjectionsHold(g, answer, f);
      }
      // Mutations of the other cover; those marked must always be caught.
      const std::vector<BitRule> base = shaped(theirs);
      std::vector<std::pair<std::vector<BitRule>, bool>> mutants;
      const Bits all = p.reference.all();
      const auto pick = [&random](std::size_t n) { return random() % n; };
      if (!base.empty()) {
        std::vector<BitRule> m = base;
        m.erase(m.begin() + static_cast<std::ptrdiff_t>(pick(m.size())));
        mutants.emplace_back(m, kind != DependencyKind::kEquivalent || !equivalent(m, f));
        m = base;
        m.push_back(base[pick(base.size())]);
        mutants.emplace_back(m, kind != DependencyKind::kEquivalent);
        m = base;
        BitRule& widened = m[pick(m.size())];
        const Bits extra = (Bits{1} << pick(p.universe.size())) & ~widened.lhs & ~widened.rhs;
        widened.lhs |= extra;
        mutants.emplace_back(m, extra != 0 && kind != DependencyKind::kEquivalent);
        m = base;
        BitRule& swapped = m[pick(m.size())];
        Bits& side = random() % 2 == 0 ? swapped.lhs : swapped.rhs;
        side ^= (Bits{1} << pick(p.universe.size())) | (side & -side);
        mutants.emplace_back(m, false);
      }
      const Bits x = randomSubset(random, all);
      const Bits derived = p.reference.closure(x) & ~x;
      if (derived != 0) {  // an implied dependency added: redundant, unless only equivalence
        std::vector<BitRule> m = base;
        m.push_back({x, derived & -derived});
        mutants.emplace_back(m, kind != DependencyKind::kEquivalent);
      }
      std::vector<BitRule> m = base;
      m.push_back({randomSubset(random, all), randomSubset(random, all) | 1});
      mutants.emplace_back(m, false);
      for (const auto& [answer, mustCatch] : mutants) {
        const DependencyGrade g =
            gradeDependencies(kind, p.ranked.dependencies, p.universe.size(), listOf(answer));
        const bool expected = referenceVerdict(kind, answer, f);
        ASSERT_EQ(g.summary.allRight(), expected) << "kind " << static_cast<int>(kind);
        if (mustCatch) {
          ASSERT_FALSE(expected);
        }
        caught += expected ? 0 : 1;
        expectObjectionsHold(g, answer, f);
      }
    }
  }
  EXPECT_GT(otherCovers, 300);
  EXPECT_GT(caught, 10000);
}

// In the table X -> A holds exactly when A is in the closure of X, and its rows are the base row
// and one per generator of the closed sets, all by their definitions over every subset.
TEST(DesignDifferentialTest, ArmstrongTableHoldsExactlyWhatFImplies) {
  std::mt19937 random(43);
  int manyRows = 0, cutShort = 0, seen = 0;
  for (const std::string& input : inputs(13, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    const std::size_t n = p.universe.size();
    ASSERT_LE(n, 8u);
    WorkBudget budget{kDefaultBudget, 0};
    const ArmstrongTable table = findArmstrongTable(p.ranked.dependencies, n, budget);
    ASSERT_TRUE(table.complete);
    const std::vector<Bits> expected = p.reference.meetIrreducibles();
    std::vector<Bits> generators;
    for (const RankSet& g : table.generators) generators.push_back(bitsOf(g));
    std::sort(generators.begin(), generators.end());
    ASSERT_EQ(generators, expected);
    ASSERT_TRUE(std::is_sorted(table.generators.begin(), table.generators.end()));
    if (expected.size() >= 6) ++manyRows;

    // Where each pair of rows agrees; X -> A holds when every pair agreeing on X agrees on A.
    std::vector<Bits> agree;
    for (std::size_t r = 0; r <= table.generators.size(); ++r) {
      for (std::size_t s = r + 1; s <= table.generators.size(); ++s) {
        Bits same = 0;
        for (Rank a = 0; a < n; ++a) {
          if (armstrongCell(table, r, a) == armstrongCell(table, s, a)) same |= Bits{1} << a;
        }
        agree.push_back(same);
      }
    }
    for (Bits x = 0; x <= p.reference.all(); ++x) {
      Bits holds = p.reference.all();
      for (Bits same : agree) {
        if ((x & ~same) == 0) holds &= same;
      }
      ASSERT_EQ(holds, p.reference.closure(x)) << "left side " << x;
    }

    // Cut short, the search says where; a larger budget never decides less.
    const std::uint64_t limit = 1 + random() % 300;
    WorkBudget tight{limit, 0}, doubled{2 * limit, 0};
    const ArmstrongTable partial = findArmstrongTable(p.ranked.dependencies, n, tight);
    const ArmstrongTable more = findArmstrongTable(p.ranked.dependencies, n, doubled);
    if (partial.complete) {
      EXPECT_EQ(partial.generators, table.generators);
      EXPECT_TRUE(more.complete);
    } else {
      ++cutShort;
      EXPECT_EQ(partial.stop, ArmstrongStop::kBudget);
      EXPECT_LT(partial.stoppedAt, n);
      EXPECT_TRUE(partial.generators.empty());
    }
    if (more.complete) {
      EXPECT_EQ(more.generators, table.generators);
    }

    // Beside it a chain of 65 names that no dependency links to it, P0->P1->...->P64: its closed
    // sets are its tails, and every one but the whole chain is a generator of the chain. The
    // closed sets of the two combine freely, so each generator is one side's with the whole
    // other side. Past 64 names the search takes its wide sets, whose searches are long under
    // the sanitizers: only every 300th input gets the chain.
    if (++seen % 300 != 0) continue;
    const std::size_t wide = n + 65;
    DependencyList chained = p.ranked.dependencies;
    for (Rank a = static_cast<Rank>(n); a + 1 < wide; ++a) {
      const Rank lhs[] = {a}, rhs[] = {a + 1};
      chained.add(lhs, rhs);
    }
    WorkBudget wideBudget{kDefaultBudget, 0};
    const ArmstrongTable padded = findArmstrongTable(chained, wide, wideBudget);
    ASSERT_TRUE(padded.complete);
    std::vector<RankSet> paddedExpected;
    for (Bits g : expected) {
      RankSet ranks = ranksOf(g);
      for (std::size_t a = n; a < wide; ++a) ranks.push_back(static_cast<Rank>(a));
      paddedExpected.push_back(std::move(ranks));
    }
    for (std::size_t tail = n + 1; tail <= wide; ++tail) {
      RankSet ranks = p.universe;
      for (std::size_t a = tail; a < wide; ++a) ranks.push_back(static_cast<Rank>(a));
      paddedExpected.push_back(std::move(ranks));
    }
    std::sort(paddedExpected.begin(), paddedExpected.end());
    EXPECT_EQ(padded.generators, paddedExpected);
  }
  // The inputs must reach tables of many rows and budgets that stop the search.
  EXPECT_GT(manyRows, 300);
  EXPECT_GT(cutShort, 300);
}

// A part that dependencies link past the sets of the key search is not attempted; as many names
// that nothing links are.
TEST(DesignDifferentialTest, ArmstrongTableTooWideSaysSo) {
  const std::size_t n = kMaxKeyedNames + 1;
  DependencyList chain;
  for (Rank a = 0; a + 1 < n; ++a) {
    const Rank lhs[] = {a}, rhs[] = {a + 1};
    chain.add(lhs, rhs);
  }
  WorkBudget budget{kDefaultBudget, 0};
  const ArmstrongTable table = findArmstrongTable(chain, n, budget);
  EXPECT_FALSE(table.complete);
  EXPECT_EQ(table.stop, ArmstrongStop::kTooWide);
  EXPECT_EQ(table.linked, n);
  EXPECT_TRUE(table.generators.empty());
  WorkBudget again{kDefaultBudget, 0};
  const ArmstrongTable unlinked = findArmstrongTable(DependencyList{}, n, again);
  ASSERT_TRUE(unlinked.complete);
  EXPECT_EQ(unlinked.generators.size(), n);
}

// A watched closure run over the ranked list or over the record itself (ids), its members and
// firings in ranks, and the reference rules it was allowed to fire.
struct WatchedRun {
  WatchedClosureBase::End end{};
  RankSet members;  // in the order they joined
  struct Fired {
    std::uint32_t rule;
    RankSet added;
  };
  std::vector<Fired> fired;
  std::uint64_t budgetLeft = 0;
  std::uint64_t looks = 0;  // calls of the filter
};

template <class Rules>
WatchedRun runWatched(const Rules& rules, const Prepared& p, const std::vector<char>& included,
                      const std::vector<char>& allowed, WatchedClosureBase::Options options,
                      const RankSet& start, const RankSet& wanted, std::uint64_t budget) {
  // Over the record, names are ids: the record keeps every side in name order.
  constexpr bool byId = std::is_same_v<Rules, Decomposition>;
  const auto into = [&p](const RankSet& ranks) {
    std::vector<std::uint32_t> out;
    for (Rank r : ranks) out.push_back(byId ? p.ranked.idOf[r] : r);
    return out;
  };
  const auto back = [&p](std::span<const std::uint32_t> names) {
    RankSet out;
    for (std::uint32_t a : names) out.push_back(byId ? p.ranked.rankOf[a] : a);
    return out;
  };
  WatchedClosure<Rules> closure(
      rules, p.universe.size(), [&included](std::size_t d) { return included[d] != 0; }, options);
  WatchedRun run;
  const std::vector<std::uint32_t> from = into(start), to = into(wanted);
  run.end = closure.compute(from, to, budget, [&](std::uint32_t d) {
    ++run.looks;
    return allowed[d] != 0;
  });
  run.members = back(closure.members());
  for (const auto& firing : closure.firings()) {
    run.fired.push_back(
        {firing.rule, back(closure.members().subspan(firing.begin, firing.end - firing.begin))});
  }
  run.budgetLeft = closure.budgetLeft();
  return run;
}

// Whatever the options, the filters, the wanted names and the budget: the members are the start
// grown by firings that replay (each fired rule allowed, its left side reached before it, adding
// only new names of its right side), inside the closure under the rules allowed; with nothing
// wanted and no budget they are that closure; the ending says truly why it stopped.
TEST(DesignDifferentialTest, WatchedClosureGrowsOnlyByRulesItMayFire) {
  using End = WatchedClosureBase::End;
  using Start = WatchedClosureBase::StartOrder;
  const WatchedClosureBase::Options options[] = {{Start::kFirstName, 0},
                                                 {Start::kRarestName, 0},
                                                 {Start::kFirstName, 1},
                                                 {Start::kRarestName, 16}};
  std::mt19937 random(29);
  int reached = 0, closed = 0, outOfBudget = 0, lookedAhead = 0, freeFired = 0;
  for (const std::string& input : inputs(9, 2000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    // The ranked list gets a rule with an empty left side (fired in every closure) at the end,
    // which no input line can give the record.
    DependencyList list = p.ranked.dependencies;
    std::vector<BitRule> listRules = p.reference.dependencies;
    if (!p.universe.empty()) {
      const Rank gift[] = {static_cast<Rank>(random() % p.universe.size())};
      list.add({}, gift);
      listRules.push_back({0, bitsOf(gift)});
    }
    const auto some = [&random](std::size_t size, unsigned outOf) {
      std::vector<char> chosen(size);
      for (char& c : chosen) c = random() % outOf != 0 ? 1 : 0;
      return chosen;
    };
    const std::vector<char> included = some(list.size(), 5), allowed = some(list.size(), 4);
    const auto pick = [&](unsigned outOf) {
      RankSet out;
      for (Rank r : p.universe) {
        if (random() % outOf == 0) out.push_back(r);
      }
      return out;
    };
    const RankSet start = pick(3), wanted = random() % 3 == 0 ? RankSet() : pick(4);
    const Bits want = bitsOf(wanted);
    const std::uint64_t budgets[] = {WatchedClosureBase::kNoBudget, random() % 12};
    const WatchedClosureBase::Options option = options[random() % std::size(options)];
    if (option.lookAhead != 0) ++lookedAhead;
    for (const bool overRecord : {false, true}) {
      const std::vector<BitRule>& rules = overRecord ? p.reference.dependencies : listRules;
      std::vector<BitRule> fireable;
      for (std::size_t d = 0; d < rules.size(); ++d) {
        if (included[d] && allowed[d]) fireable.push_back(rules[d]);
      }
      const Bits closure = reference::closureUnder(fireable, bitsOf(start));
      for (const std::uint64_t budget : budgets) {
        SCOPED_TRACE(testing::Message() << "budget " << budget << (overRecord ? " record" : ""));
        const WatchedRun run =
            overRecord ? runWatched(p.record, p, included, allowed, option, start, wanted, budget)
                       : runWatched(list, p, included, allowed, option, start, wanted, budget);
        ASSERT_EQ(bitsOf(start) & ~bitsOf(run.members), 0u);
        Bits grown = bitsOf(start), beforeLast = grown;
        for (const WatchedRun::Fired& fired : run.fired) {
          ASSERT_TRUE(included[fired.rule] && allowed[fired.rule]);
          const BitRule rule = rules[fired.rule];
          const Bits added = bitsOf(fired.added);
          ASSERT_EQ(rule.lhs & ~grown, 0u);
          ASSERT_NE(added, 0u);
          ASSERT_EQ(added & ~rule.rhs, 0u);
          ASSERT_EQ(added & grown, 0u);
          if (rule.lhs == 0) ++freeFired;
          beforeLast = grown;
          grown |= added;
        }
        ASSERT_EQ(grown, bitsOf(run.members));
        ASSERT_EQ(run.members.size(), static_cast<std::size_t>(std::popcount(grown)));
        ASSERT_EQ(grown & ~closure, 0u);
        // Every look spends one unit, then asks the filter.
        if (budget != WatchedClosureBase::kNoBudget) {
          ASSERT_EQ(budget - run.budgetLeft, run.looks);
        }
        switch (run.end) {
          case End::kWantedReached:
            ++reached;
            ASSERT_NE(want, 0u);
            ASSERT_EQ(want & ~grown, 0u);
            // It stops at once: the last firing brought the last wanted name.
            if (!run.fired.empty()) {
              ASSERT_NE(want & ~beforeLast, 0u);
            }
            break;
          case End::kClosed:
            ++closed;
            ASSERT_GT(run.budgetLeft, 0u);
            ASSERT_EQ(grown, closure);
            ASSERT_TRUE(want == 0 || (want & ~grown) != 0);
            break;
          case End::kOutOfBudget:
            ++outOfBudget;
            ASSERT_EQ(run.budgetLeft, 0u);
            ASSERT_TRUE(want == 0 || (want & ~grown) != 0);
            break;
        }
        if (budget == WatchedClosureBase::kNoBudget) {
          // Unbounded, it reaches the wanted names exactly when the closure holds them.
          ASSERT_EQ(run.end == End::kWantedReached, want != 0 && (want & ~closure) == 0);
          if (want == 0) {
            ASSERT_EQ(grown, closure);
          }
        }
      }
    }
  }
  // Each ending and option must be met often enough to be tested.
  EXPECT_GT(reached, 200);
  EXPECT_GT(closed, 200);
  EXPECT_GT(outOfBudget, 200);
  EXPECT_GT(lookedAhead, 200);
  EXPECT_GT(freeFired, 200);
}

// The schemas of one input, analysed with `budget` each.
std::vector<SchemaAnalysis> analysesOf(const Prepared& p, std::uint64_t budget) {
  SchemaAnalyzer analyzer(p.ranked.dependencies, p.universe.size());
  std::vector<SchemaAnalysis> all;
  for (const RankSet& schema : p.ranked.schemas) {
    WorkBudget work{budget, 0};
    all.push_back(analyzer.analyze(schema, work));
  }
  return all;
}

// A too-high objection names a real violation of the lowest form the schema fails, and its rows
// show the left side is no superkey of the schema.
void expectFormObjections(const Prepared& p, const FormsGrade& g,
                          std::span<const NormalForm> claims) {
  for (std::size_t i = 0; i < g.items.size() && i < p.ranked.schemas.size(); ++i) {
    const FormItem& item = g.items[i];
    const Bits r = bitsOf(p.ranked.schemas[i]);
    const int truth = p.reference.normalForm(r);
    switch (item.verdict) {
      case FormItem::Verdict::kRight:
        ASSERT_EQ(static_cast<int>(claims[i]) + 1, truth);
        break;
      case FormItem::Verdict::kTooLow:
        ASSERT_LT(static_cast<int>(claims[i]) + 1, truth);
        ASSERT_LE(static_cast<int>(item.known) + 1, truth);
        ASSERT_GT(item.known, claims[i]);
        break;
      case FormItem::Verdict::kTooHigh: {
        ASSERT_GT(static_cast<int>(claims[i]) + 1, truth);
        ASSERT_LE(item.violation->form, claims[i]);
        expectRealViolation(p.reference, r, *item.violation);
        ASSERT_EQ(static_cast<int>(item.violation->form), truth) << "not the lowest form failed";
        const NotImplied& why = *item.notSuperkey;
        ASSERT_EQ(bitsOf(why.lhs), bitsOf(item.violation->lhs));
        ASSERT_NE(bitsOf(why.rhs), 0u);
        ASSERT_EQ(bitsOf(why.rhs) & ~r, 0u);
        expectTable(why, p.reference.dependencies);
        break;
      }
      case FormItem::Verdict::kNotDecided:
      case FormItem::Verdict::kExtra:
        break;
    }
  }
}

TEST(DesignDifferentialTest, GradedFormsAreRightExactlyWhenTheyAreTheForms) {
  std::mt19937 random(35);
  int raised = 0, lowered = 0, open = 0;
  for (const std::string& input : inputs(16, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    const std::size_t n = p.ranked.schemas.size();
    if (n == 0) continue;
    const std::vector<SchemaAnalysis> exact = analysesOf(p, kDefaultBudget);
    std::vector<NormalForm> truth;
    for (const RankSet& schema : p.ranked.schemas) {
      truth.push_back(static_cast<NormalForm>(p.reference.normalForm(bitsOf(schema)) - 1));
    }
    const auto grade = [&](const std::vector<SchemaAnalysis>& analyses,
                           const std::vector<NormalForm>& claims) {
      return gradeNormalForms(p.ranked.dependencies, p.universe.size(), analyses, claims);
    };
    const FormsGrade right = grade(exact, truth);
    ASSERT_TRUE(right.summary.allRight());
    ASSERT_EQ(right.summary.score(), 1.0);

    // Any one form raised or lowered: that line alone is wrong, and says why.
    for (std::size_t t = 0; t < n; ++t) {
      for (int moved = 0; moved < 4; ++moved) {
        if (moved == static_cast<int>(truth[t])) continue;
        std::vector<NormalForm> claims = truth;
        claims[t] = static_cast<NormalForm>(moved);
        const FormsGrade g = grade(exact, claims);
        ASSERT_EQ(g.summary.wrong, 1u);
        ASSERT_EQ(g.summary.right, n - 1);
        const bool up = moved > static_cast<int>(truth[t]);
        ASSERT_EQ(g.items[t].verdict,
                  up ? FormItem::Verdict::kTooHigh : FormItem::Verdict::kTooLow);
        expectFormObjections(p, g, claims);
        ++(up ? raised : lowered);
      }
    }
    // A line too many is wrong; a line too few leaves a schema missing.
    std::vector<NormalForm> longer = truth;
    longer.push_back(NormalForm::kBoyceCodd);
    const FormsGrade extra = grade(exact, longer);
    ASSERT_EQ(extra.summary.wrong, 1u);
    ASSERT_EQ(extra.items.back().verdict, FormItem::Verdict::kExtra);
    const std::vector<NormalForm> shorter(truth.begin(), truth.end() - 1);
    const FormsGrade fewer = grade(exact, shorter);
    ASSERT_EQ(fewer.missing, std::vector<std::size_t>{n - 1});
    ASSERT_FALSE(fewer.summary.allRight());

    // Under a budget too small to project, what is judged is judged rightly, the rest is open.
    const std::vector<SchemaAnalysis> cut = analysesOf(p, 4);
    std::vector<NormalForm> anyClaims;
    for (std::size_t t = 0; t < n; ++t) anyClaims.push_back(static_cast<NormalForm>(random() % 4));
    for (const std::vector<NormalForm>* claims : {&truth, &anyClaims}) {
      const FormsGrade g = grade(cut, *claims);
      expectFormObjections(p, g, *claims);
      for (std::size_t t = 0; t < n; ++t) {
        if (g.items[t].verdict == FormItem::Verdict::kNotDecided) {
          ASSERT_FALSE(cut[t].decided);
          ASSERT_FALSE(g.summary.decided);
          ++open;
        }
      }
      if (claims == &truth) {
        ASSERT_EQ(g.summary.wrong, 0u);
      }
    }
  }
  EXPECT_GT(raised, 1000);
  EXPECT_GT(lowered, 1000);
  EXPECT_GT(open, 100);
}

// The reference verdict on a projection answer: inside R, implied by F, implying R's projection.
bool projectionRight(const std::vector<BitRule>& answer, Bits r, const DesignReference& ref) {
  const std::vector<BitRule> projected = ref.projection(r);
  return std::all_of(answer.begin(), answer.end(),
                     [&](BitRule a) {
                       return ((a.lhs | a.rhs) & ~r) == 0 &&
                              DesignReference::implies(ref.dependencies, a);
                     }) &&
         std::all_of(projected.begin(), projected.end(),
                     [&](BitRule d) { return DesignReference::implies(answer, d); });
}

TEST(DesignDifferentialTest, GradedProjectionsAreRightExactlyWhenEquivalentInsideTheSchema) {
  std::mt19937 random(37);
  int caught = 0, open = 0;
  for (const std::string& input : inputs(18, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    if (p.universe.empty()) continue;
    const std::vector<BitRule>& f = p.reference.dependencies;
    const Bits all = p.reference.all();
    const Bits r = randomSubset(random, all) | Bits{1} << (random() % p.universe.size());
    const RankSet schema = ranksOf(r);
    DependencyClosure closure(p.ranked.dependencies, p.universe.size());
    WorkBudget work{kDefaultBudget, 0};
    const Projection projection = projectDependencies(closure, schema, work);
    ASSERT_TRUE(projection.decided);
    const auto grade = [&](const std::vector<BitRule>& answer, const Projection& with) {
      return gradeProjection(p.ranked.dependencies, p.universe.size(), schema, with,
                             listOf(answer));
    };
    const auto expectObjections = [&](const ProjectionGrade& g,
                                      const std::vector<BitRule>& answer) {
      for (std::size_t i = 0; i < answer.size(); ++i) {
        ASSERT_EQ(bitsOf(g.outside[i]), (answer[i].lhs | answer[i].rhs) & ~r);
        const DependencyItem& item = g.grade.items[i];
        ASSERT_EQ(item.notImplied.has_value(), !DesignReference::implies(f, answer[i]));
        if (item.notImplied) expectTable(*item.notImplied, f);
      }
      for (const DependencyGrade::Missing& m : g.grade.missing) {
        const BitRule d{bitsOf(m.why.lhs), bitsOf(m.why.rhs)};
        ASSERT_EQ((d.lhs | d.rhs) & ~r, 0u);
        ASSERT_TRUE(DesignReference::implies(f, d));
        expectTable(m.why, answer);
      }
    };
    const std::vector<BitRule> reference = p.reference.projection(r);
    std::vector<BitRule> ours;  // NOLINT(misc-const-correctness): mutated below
    for (std::size_t d = 0; d < projection.cover.size(); ++d) {
      ours.push_back({bitsOf(globalRanks(projection.cover.lhs(d), schema)),
                      bitsOf(globalRanks(projection.cover.rhs(d), schema))});
    }
    for (const std::vector<BitRule>* answer :
         {&reference, static_cast<const std::vector<BitRule>*>(&ours)}) {
      const ProjectionGrade g = grade(*answer, projection);
      ASSERT_TRUE(g.grade.summary.allRight());
      ASSERT_EQ(g.grade.summary.score(), 1.0);
      expectObjections(g, *answer);
    }
    // Mutants: a projected dependency dropped, a dependency of F that leaves R, one F does not
    // imply inside R, any at all.
    std::vector<std::pair<std::vector<BitRule>, bool>> mutants;
    if (!ours.empty()) {
      std::vector<BitRule> m = ours;
      m.erase(m.begin() + static_cast<std::ptrdiff_t>(random() % m.size()));
      mutants.emplace_back(m, true);  // a minimal cover loses something with any line
    }
    if (r != all) {
      const Bits x = randomSubset(random, all);
      const Bits leaves = p.reference.closure(x) & ~x & ~r;
      if (leaves != 0) {
        std::vector<BitRule> m = ours;
        m.push_back({x, leaves & -leaves});
        mutants.emplace_back(m, true);
      }
    }
    const Bits x = randomSubset(random, r);
    const Bits notDerived = r & ~p.reference.closure(x);
    if (notDerived != 0) {
      std::vector<BitRule> m = ours;
      m.push_back({x, notDerived & -notDerived});
      mutants.emplace_back(m, true);
    }
    mutants.emplace_back(
        std::vector<BitRule>{{randomSubset(random, all), randomSubset(random, all)}}, false);
    for (const auto& [answer, mustCatch] : mutants) {
      const ProjectionGrade g = grade(answer, projection);
      const bool expected = projectionRight(answer, r, p.reference);
      ASSERT_EQ(g.grade.summary.allRight(), expected);
      if (mustCatch) {
        ASSERT_FALSE(expected);
      }
      caught += expected ? 0 : 1;
      expectObjections(g, answer);
    }
    // Beyond its budget the projection leaves what is missing open, never wrong.
    if (schema.size() > 2) {
      DependencyClosure again(p.ranked.dependencies, p.universe.size());
      WorkBudget tiny{1, 0};
      const Projection cut = projectDependencies(again, schema, tiny);
      ASSERT_FALSE(cut.decided);
      const ProjectionGrade g = grade(ours, cut);
      ASSERT_FALSE(g.grade.summary.decided);
      ASSERT_EQ(g.grade.summary.wrong, 0u);
      ASSERT_TRUE(g.grade.missing.empty());
      ++open;
    }
  }
  EXPECT_GT(caught, 3000);
  EXPECT_GT(open, 1000);
}

// Each requirement of a graded decomposition as the slow references decide it, the names no
// schema holds, and the notes for a schema inside another.
void expectDecompositionGrade(const Prepared& p, const std::vector<RankSet>& schemas,
                              const GradeRun& run) {
  std::vector<Bits> bits;
  Bits covered = 0;
  for (const RankSet& schema : schemas) {
    bits.push_back(bitsOf(schema));
    covered |= bits.back();
  }
  ASSERT_EQ(bitsOf(run.uncovered), p.reference.all() & ~covered);
  const bool lossless = p.reference.lossless(bits);
  int lowest = 4;
  for (Bits b : bits) lowest = std::min(lowest, p.reference.normalForm(b));
  for (const RequirementAnswer& a : run.requirements) {
    ASSERT_TRUE(a.holds.has_value());
    switch (a.requirement) {
      case Requirement::kLossless:
        ASSERT_EQ(*a.holds, lossless);
        break;
      case Requirement::kPreserving:
        ASSERT_EQ(*a.holds, slowLostCount(p, schemas) == 0);
        break;
      case Requirement::kSecond:
      case Requirement::kThird:
      case Requirement::kBoyceCodd:
        ASSERT_EQ(*a.holds, lowest >= static_cast<int>(a.requirement) - 1);
        break;
      case Requirement::kRelation:
        FAIL() << "the relation is no requirement of a decomposition";
    }
  }
  std::size_t inside = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    for (std::size_t j = 0; j < bits.size(); ++j) {
      if (i == j || (bits[i] & ~bits[j]) != 0 || (bits[i] == bits[j] && j > i)) continue;
      ASSERT_LT(inside, run.inside.size());
      ASSERT_EQ(run.inside[inside], std::make_pair(i, j));
      ++inside;
      break;
    }
  }
  ASSERT_EQ(inside, run.inside.size());
}

TEST(DesignDifferentialTest, GradedDecompositionsMeetExactlyWhatTheReferencesSay) {
  std::mt19937 random(39);  // NOLINT(cert-msc32-c,cert-msc51-cpp): seeded to repeat
  const Requirement every[] = {Requirement::kPreserving, Requirement::kLossless,
                               Requirement::kSecond, Requirement::kThird, Requirement::kBoyceCodd};
  const Requirement thirdForm[] = {Requirement::kLossless, Requirement::kPreserving,
                                   Requirement::kThird};
  const Requirement boyceCodd[] = {Requirement::kLossless, Requirement::kBoyceCodd};
  const Requirement losslessOnly[] = {Requirement::kLossless};
  int split = 0, lossy = 0, dropped = 0;
  for (const std::string& input : inputs(20, 2000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    if (p.universe.empty()) continue;
    const std::size_t width = p.universe.size();
    const auto grade = [&](const std::vector<RankSet>& schemas,
                           std::span<const Requirement> requirements) {
      GradeRun run;
      run.sets = schemas;
      gradeDecomposition(p.ranked, requirements, kDefaultBudget, run);
      expectDecompositionGrade(p, schemas, run);
      return run;
    };
    const std::vector<RankSet> third =
        synthesizeThirdNormalForm(p.ranked.dependencies, width).schemas;
    const std::vector<RankSet> bcnf =
        synthesizeBoyceCodd(p.ranked.dependencies, width, kDefaultBudget).schemas;
    std::vector<RankSet> reversed(third.rbegin(), third.rend());
    // Right answers earn full marks for what they promise.
    ASSERT_TRUE(grade(third, thirdForm).decompositionSummary.allRight());
    ASSERT_TRUE(grade(reversed, thirdForm).decompositionSummary.allRight());
    ASSERT_TRUE(grade(bcnf, boyceCodd).decompositionSummary.allRight());
    // A 3NF schema split on its BCNF violation stays lossless.
    SchemaAnalyzer analyzer(p.ranked.dependencies, width);
    for (std::size_t s = 0; s < third.size(); ++s) {
      WorkBudget work{kDefaultBudget, 0};
      const SchemaAnalysis a = analyzer.analyze(third[s], work);
      if (a.normalForm == NormalForm::kBoyceCodd) continue;
      const Violation& v = a.violations.back();
      std::vector<RankSet> parts = third;
      RankSet withRhs = v.lhs;
      withRhs.insert(std::upper_bound(withRhs.begin(), withRhs.end(), v.rhs), v.rhs);
      RankSet withoutRhs;
      for (Rank r : third[s]) {
        if (r != v.rhs) withoutRhs.push_back(r);
      }
      parts[s] = withRhs;
      parts.push_back(withoutRhs);
      ASSERT_TRUE(grade(parts, losslessOnly).decompositionSummary.allRight());
      grade(parts, every);
      ++split;
      break;
    }
    // A schema split at random: caught exactly when the chase says the join is lossy.
    const std::size_t s = random() % bcnf.size();
    if (bcnf[s].size() >= 2) {
      RankSet first, second;
      for (Rank r : bcnf[s]) {
        const auto side = random() % 3;
        if (side != 1) first.push_back(r);
        if (side != 0) second.push_back(r);
      }
      if (!first.empty() && !second.empty() && first != bcnf[s] && second != bcnf[s]) {
        std::vector<RankSet> parts = bcnf;
        parts[s] = first;
        parts.push_back(second);
        const GradeRun run = grade(parts, boyceCodd);
        lossy += run.requirements.front().holds == false ? 1 : 0;
      }
    }
    // A name dropped from every schema: never covered, never lossless.
    const Rank gone = static_cast<Rank>(random() % width);
    std::vector<RankSet> without;
    for (const RankSet& schema : third) {
      RankSet kept;
      for (Rank r : schema) {
        if (r != gone) kept.push_back(r);
      }
      if (!kept.empty()) without.push_back(kept);
    }
    if (!without.empty()) {
      const GradeRun run = grade(without, every);
      ASSERT_EQ(run.uncovered, RankSet{gone});
      ASSERT_FALSE(run.decompositionSummary.allRight());
      ++dropped;
    }
    grade(third, every);
    grade(bcnf, every);
  }
  EXPECT_GT(split, 100);
  EXPECT_GT(lossy, 200);
  EXPECT_GT(dropped, 1000);
}

// --steps, replayed: every step is checked by itself against the input by the references (the
// closures by definition, the textbook chase), and the replay reaches the answer written.

using SimpleRule = std::pair<Bits, Rank>;

std::set<SimpleRule> simpleRules(const std::vector<CoverSteps::Rule>& rules) {
  std::set<SimpleRule> out;
  for (const CoverSteps::Rule& r : rules) out.insert({bitsOf(r.lhs), r.rhs});
  return out;
}

std::vector<BitRule> bitRules(const std::set<SimpleRule>& rules) {
  std::vector<BitRule> out;
  for (const auto& [lhs, rhs] : rules) out.push_back({lhs, Bits{1} << rhs});
  return out;
}

std::vector<std::pair<Bits, Bits>> sides(const DependencyList& list) {
  std::vector<std::pair<Bits, Bits>> out;
  for (const BitRule& r : rulesOf(list)) out.emplace_back(r.lhs, r.rhs);
  return out;
}

TEST(DesignDifferentialTest, CoverStepsReplayToTheMinimalCover) {
  int drops = 0, removals = 0;
  for (const std::string& input : inputs(31, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    const CoverAnswer answer = coverAnswer(p.ranked, true);
    ASSERT_TRUE(answer.steps.has_value());
    const CoverSteps& steps = *answer.steps;
    // The start: each dependency's right-side names off its left side, one rule each. Two rules
    // may come to one on the way, so the drops replay on a multiset.
    std::set<SimpleRule> start;
    for (const BitRule& r : rulesOf(p.ranked.dependencies)) {
      for (Rank a : ranksOf(r.rhs & ~r.lhs)) start.insert({r.lhs, a});
    }
    ASSERT_EQ(simpleRules(steps.split), start);
    std::multiset<SimpleRule> current(start.begin(), start.end());
    ASSERT_EQ(answer.dropClosures.size(), steps.drops.size());
    for (std::size_t i = 0; i < steps.drops.size(); ++i) {
      const CoverSteps::Drop& drop = steps.drops[i];
      const SimpleRule rule{bitsOf(drop.rule.lhs), drop.rule.rhs};
      const auto at = current.find(rule);
      ASSERT_NE(at, current.end());
      ASSERT_TRUE(rule.first >> drop.dropped & 1);
      const Bits without = rule.first & ~(Bits{1} << drop.dropped);
      const Bits closure = p.reference.closure(without);
      ASSERT_EQ(bitsOf(answer.dropClosures[i]), closure);
      ASSERT_TRUE(closure >> rule.second & 1);
      current.erase(at);
      current.insert({without, rule.second});
    }
    std::set<SimpleRule> reduced(current.begin(), current.end());
    ASSERT_EQ(simpleRules(steps.reduced), reduced);
    ASSERT_EQ(answer.removeClosures.size(), steps.removed.size());
    for (std::size_t i = 0; i < steps.removed.size(); ++i) {
      const SimpleRule rule{bitsOf(steps.removed[i].lhs), steps.removed[i].rhs};
      ASSERT_EQ(reduced.erase(rule), 1u);
      const Bits closure = reference::closureUnder(bitRules(reduced), rule.first);
      ASSERT_EQ(bitsOf(answer.removeClosures[i]), closure);
      ASSERT_TRUE(closure >> rule.second & 1);
    }
    std::set<SimpleRule> minimal;
    for (const BitRule& r : rulesOf(answer.cover.minimal)) {
      minimal.insert({r.lhs, static_cast<Rank>(std::countr_zero(r.rhs))});
    }
    EXPECT_EQ(reduced, minimal);
    // Recording changes nothing.
    const Cover plain = minimalCover(p.ranked.dependencies, p.universe.size());
    EXPECT_EQ(sides(plain.minimal), sides(answer.cover.minimal));
    EXPECT_EQ(sides(plain.canonical), sides(answer.cover.canonical));
    drops += static_cast<int>(steps.drops.size());
    removals += static_cast<int>(steps.removed.size());
  }
  EXPECT_GT(drops, 300);
  EXPECT_GT(removals, 300);
}

// Drops each schema of `steps` from `schemas` (the last equal one), checking it lies inside its
// container, one of `all`; then no schema left lies inside another.
void replayDrops(std::vector<Bits>& schemas, const std::vector<Bits>& all,
                 const std::vector<ContainedSchema>& dropped) {
  for (const ContainedSchema& d : dropped) {
    const Bits schema = bitsOf(d.schema), container = bitsOf(d.container);
    ASSERT_EQ(schema & ~container, 0u);
    ASSERT_GE(std::count(all.begin(), all.end(), container), schema == container ? 2 : 1);
    const auto at = std::find(schemas.rbegin(), schemas.rend(), schema);
    ASSERT_NE(at, schemas.rend());
    schemas.erase(std::next(at).base());
  }
  for (std::size_t i = 0; i < schemas.size(); ++i) {
    for (std::size_t j = 0; j < schemas.size(); ++j) {
      ASSERT_TRUE(i == j || (schemas[i] & ~schemas[j]) != 0) << i << " inside " << j;
    }
  }
}

std::vector<Bits> bitsOfEach(const std::vector<RankSet>& sets) {
  std::vector<Bits> out;
  for (const RankSet& s : sets) out.push_back(bitsOf(s));
  return out;
}

TEST(DesignDifferentialTest, ThirdNormalFormStepsReplayToTheSchemas) {
  int dropped = 0, added = 0;
  for (const std::string& input : inputs(32, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    const SynthesisAnswer answer = synthesisAnswer(p.record, p.ranked, false, kDefaultBudget, true);
    ASSERT_TRUE(answer.thirdSteps.has_value());
    const ThirdNormalFormSteps& steps = *answer.thirdSteps;
    ASSERT_TRUE(equivalent(rulesOf(steps.canonical), rulesOf(p.ranked.dependencies)));
    ASSERT_EQ(steps.groups.size(), steps.canonical.size());
    const std::vector<BitRule> cover = rulesOf(steps.canonical);
    const std::vector<Bits> groups = bitsOfEach(steps.groups);
    for (std::size_t d = 0; d < cover.size(); ++d)
      ASSERT_EQ(groups[d], cover[d].lhs | cover[d].rhs);
    std::vector<Bits> schemas = groups;
    ASSERT_NO_FATAL_FAILURE(replayDrops(schemas, groups, steps.dropped));
    const Bits all = p.reference.all();
    const auto superkey = [&](Bits s) { return p.reference.closure(s) == all; };
    if (steps.keyHolder) {
      ASSERT_LT(*steps.keyHolder, schemas.size());
      ASSERT_TRUE(superkey(schemas[*steps.keyHolder]));
      for (std::size_t s = 0; s < *steps.keyHolder; ++s) ASSERT_FALSE(superkey(schemas[s]));
    } else {
      ASSERT_TRUE(std::none_of(schemas.begin(), schemas.end(), superkey));
      const std::vector<Bits> keys = p.reference.keys(all);
      const Bits key = bitsOf(steps.addedKey);
      ASSERT_NE(std::find(keys.begin(), keys.end(), key), keys.end());
      if (key != 0) schemas.push_back(key);
      ++added;
    }
    EXPECT_EQ(schemas, bitsOfEach(answer.synthesis.schemas));
    EXPECT_EQ(synthesizeThirdNormalForm(p.ranked.dependencies, p.universe.size()).schemas,
              answer.synthesis.schemas);
    dropped += static_cast<int>(steps.dropped.size());
  }
  EXPECT_GT(dropped, 300);
  EXPECT_GT(added, 300);
}

// A split line read back: the schema split, its sides and parts, citations resolved by the
// lines before it as a student would; the names listed in full, schema and rest.
struct ReadSplit {
  Bits schema = 0, lhs = 0, rhs = 0, first = 0, rest = 0;
  std::size_t listedNames = 0;
};

std::vector<ReadSplit> readSplitLines(const RankedRecord& ranked, const std::string& text) {
  static const std::regex kLine(
      R"(split (?:(\d+): )?(?:\{([^}]*)\}|the (first part|rest) of split (\d+) \((\d+) names\)))"
      R"( by ([^-]*)->(.*) \(\{([^}]*)\} is not a superkey\): \{([^}]*)\} and )"
      R"((?:\{([^}]*)\}|the rest \((\d+) names\)))");
  const auto bits = [&ranked](const std::string& names, std::size_t* count = nullptr) {
    std::vector<std::string_view> split;
    LineParser().splitNames(names, split);
    Bits b = 0;
    for (std::string_view name : split) {
      if (name.empty()) continue;
      const auto at = std::find(ranked.names.begin(), ranked.names.end(), name);
      EXPECT_NE(at, ranked.names.end()) << name;
      b |= Bits{1} << (at - ranked.names.begin());
      if (count != nullptr) ++*count;
    }
    return b;
  };
  std::vector<ReadSplit> read;
  std::vector<char> numbered;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, kLine)) << line;
    if (m.empty()) return read;
    ReadSplit r;
    const std::size_t n = read.size() + 1;
    if (m[1].matched) {
      EXPECT_EQ(std::stoul(m[1]), n);
    }
    numbered.push_back(m[1].matched ? 1 : 0);
    if (m[2].matched) {
      r.schema = bits(m[2], &r.listedNames);
    } else {
      const std::size_t k = std::stoul(m[4]);
      EXPECT_TRUE(k >= 1 && k < n && numbered[k - 1]) << "a line cites a numbered one before it";
      if (k < 1 || k >= n) return read;
      r.schema = m[3] == "rest" ? read[k - 1].rest : read[k - 1].first;
      EXPECT_EQ(static_cast<std::size_t>(std::popcount(r.schema)), std::stoul(m[5]));
    }
    r.lhs = bits(m[6]);
    r.rhs = bits(m[7]);
    EXPECT_EQ(bits(m[8]), r.lhs);
    r.first = bits(m[9]);
    EXPECT_EQ(r.first, r.lhs | r.rhs);
    if (m[10].matched) {
      r.rest = bits(m[10], &r.listedNames);
      EXPECT_EQ(r.rest, r.schema & ~r.rhs);
    } else {
      r.rest = r.schema & ~r.rhs;
      EXPECT_EQ(static_cast<std::size_t>(std::popcount(r.rest)), std::stoul(m[11]));
    }
    read.push_back(r);
  }
  return read;
}

TEST(DesignDifferentialTest, BoyceCoddStepsReplayToTheSchemas) {
  int splits = 0, fromU = 0, dropped = 0, cited = 0;
  std::vector<std::string> texts = inputs(33, 3000);
  std::mt19937 deep(35);
  for (int i = 0; i < 300; ++i) texts.push_back(deepSplitInput(deep));
  for (const std::string& input : texts) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    const SynthesisAnswer answer = synthesisAnswer(p.record, p.ranked, true, kDefaultBudget, true);
    if (!answer.synthesis.decided) continue;
    ASSERT_TRUE(answer.boyceCoddSteps.has_value());
    const BoyceCoddSteps& steps = *answer.boyceCoddSteps;
    const Bits all = p.reference.all();
    const std::vector<Bits> start = bitsOfEach(steps.start);
    // Either start is a lossless decomposition of U, which each split keeps lossless.
    if (answer.synthesis.fromThirdNormalForm) {
      Bits covered = 0;
      for (Bits s : start) covered |= s;
      ASSERT_EQ(covered, all);
      ASSERT_TRUE(p.reference.lossless(start));
    } else {
      ASSERT_EQ(start, std::vector<Bits>{all});
      ++fromU;
    }
    if (steps.uDecided) {
      const bool u = !answer.synthesis.fromThirdNormalForm;
      ASSERT_EQ(u ? steps.lostFromU : steps.lostFromThird, answer.lost.size());
      ASSERT_EQ(u ? steps.schemasFromU : steps.schemasFromThird, answer.synthesis.schemas.size());
    }
    // Depth first: schemas in BCNF stay as they are, a split one gives way to its two parts.
    std::vector<Bits> pending(start.rbegin(), start.rend()), pieces;
    const auto settle = [&](Bits until) {
      while (!pending.empty() && pending.back() != until) {
        ASSERT_EQ(p.reference.normalForm(pending.back()), 4);
        pieces.push_back(pending.back());
        pending.pop_back();
      }
    };
    ASSERT_EQ(answer.splitClosures.size(), answer.synthesis.splits.size());
    // The lines read back give the splits, whichever parts they cite: with none listed, only the
    // start and the parts never split again are written out.
    std::vector<std::vector<ReadSplit>> read;
    // The empty name reads as no name, and a brace or a dash would end a set or a side early.
    const bool readable =
        std::none_of(p.ranked.names.begin(), p.ranked.names.end(), [](std::string_view name) {
          return name.empty() || name.find_first_of("{}-()") != name.npos;
        });
    for (const std::size_t listed : {kListedSplitNames, std::size_t{3}, std::size_t{0}}) {
      if (!readable) break;
      std::string text;
      SplitLines lines(p.ranked, answer.synthesis.splits, listed);
      while (lines.next()) {
        text += lines.text() + "\n";
        cited += lines.listsSchema() ? 0 : 1;
      }
      read.push_back(readSplitLines(p.ranked, text));
      ASSERT_EQ(read.back().size(), answer.synthesis.splits.size());
    }
    SplitReplay replay(answer.synthesis.splits);
    while (replay.next()) {
      const std::size_t i = replay.index();
      const SchemaSplit& split = answer.synthesis.splits[i];
      const Bits schema = bitsOf(replay.schema()), lhs = bitsOf(split.lhs);
      ASSERT_NO_FATAL_FAILURE(settle(schema));
      ASSERT_FALSE(pending.empty());
      pending.pop_back();
      const Bits closure = p.reference.closure(lhs);
      ASSERT_EQ(bitsOf(answer.splitClosures[i]), closure);
      ASSERT_EQ(lhs & ~schema, 0u);
      ASSERT_NE(closure & schema, schema) << "the left side is no superkey of the schema";
      const Bits rhs = closure & schema & ~lhs;
      ASSERT_NE(rhs, 0u);
      ASSERT_EQ(bitsOf(split.rhs), rhs);
      ASSERT_EQ(bitsOf(firstPart(split)), lhs | rhs);
      ASSERT_EQ(bitsOf(replay.rest()), schema & ~rhs);
      pending.push_back(schema & ~rhs);
      pending.push_back(lhs | rhs);
      for (const std::vector<ReadSplit>& lines : read) {
        EXPECT_EQ(lines[i].schema, schema);
        EXPECT_EQ(lines[i].lhs, lhs);
        EXPECT_EQ(lines[i].rhs, rhs);
      }
    }
    ASSERT_NO_FATAL_FAILURE(settle(~Bits{0}));
    std::size_t written = 0, bound = 0;
    for (const ReadSplit& line : read.empty() ? std::vector<ReadSplit>{} : read.back())
      written += line.listedNames;
    for (Bits s : start) bound += static_cast<std::size_t>(std::popcount(s));
    for (Bits s : pieces) bound += static_cast<std::size_t>(std::popcount(s));
    EXPECT_LE(written, bound) << "only the start and the final parts are listed";
    const std::vector<Bits> all_pieces = pieces;
    ASSERT_NO_FATAL_FAILURE(replayDrops(pieces, all_pieces, steps.dropped));
    EXPECT_EQ(pieces, bitsOfEach(answer.synthesis.schemas));
    EXPECT_TRUE(p.reference.lossless(pieces));
    const Synthesis plain =
        synthesizeBoyceCodd(p.ranked.dependencies, p.universe.size(), kDefaultBudget);
    EXPECT_EQ(plain.schemas, answer.synthesis.schemas);
    EXPECT_EQ(plain.splits.size(), answer.synthesis.splits.size());
    splits += static_cast<int>(answer.synthesis.splits.size());
    dropped += static_cast<int>(steps.dropped.size());
  }
  EXPECT_GT(splits, 200);
  EXPECT_GT(fromU, 20);
  EXPECT_GT(dropped, 20);
  EXPECT_GT(cited, 200);
}

// The chase replayed on the textbook table: 0 the distinguished symbol, r + 1 row r's own.
TEST(DesignDifferentialTest, ChaseStepsReplayToTheVerdict) {
  int applications = 0, lossy = 0, holds = 0;
  const Requirement lossless[] = {Requirement::kLossless};
  for (const std::string& input : inputs(34, 3000)) {
    SCOPED_TRACE(testing::PrintToString(input));
    const Prepared p = prepare(input);
    // The input's schemas, and the 3NF schemas of its dependencies, which join losslessly.
    const Decomposition third = synthesizedRecord(
        p.record, p.ranked,
        synthesizeThirdNormalForm(p.ranked.dependencies, p.universe.size()).schemas);
    for (const Decomposition* record : {&p.record, &third}) {
      const RankedRecord ranked = rankRecord(*record);
      const std::vector<RequirementAnswer> answers =
          checkAnswer(*record, ranked, lossless, kDefaultBudget, false, true);
      ASSERT_EQ(answers.size(), 1u);
      const RequirementAnswer& a = answers.front();
      ASSERT_TRUE(a.holds.has_value());
      const std::vector<Bits> schemas = bitsOfEach(ranked.schemas);
      if (schemas.empty()) continue;  // no table at all: lossy by the check's own rule
      ASSERT_EQ(*a.holds, p.reference.lossless(schemas));
      if (!a.chase) {
        // Only a name in no schema settles it without the chase.
        ASSERT_FALSE(*a.holds);
        ASSERT_FALSE(namesInNoSchema(ranked).empty());
        continue;
      }
      const RequirementAnswer::Chase& chase = *a.chase;
      const std::size_t width = p.reference.universe.size();
      ASSERT_EQ(chase.rows, schemas.size());
      ASSERT_EQ(chase.columns, width);
      ASSERT_TRUE(chase.ran);
      ASSERT_TRUE(chase.listed);
      ASSERT_EQ(chase.applications, chase.list.size());
      const auto bitsNamed = [&](const std::vector<std::string_view>& names) {
        Bits b = 0;
        for (std::string_view name : names) {
          const auto at = std::find(p.reference.universe.begin(), p.reference.universe.end(), name);
          EXPECT_NE(at, p.reference.universe.end());
          b |= Bits{1} << (at - p.reference.universe.begin());
        }
        return b;
      };
      std::vector<std::vector<std::uint32_t>> table(schemas.size(),
                                                    std::vector<std::uint32_t>(width));
      for (std::size_t r = 0; r < schemas.size(); ++r) {
        for (std::size_t c = 0; c < width; ++c) {
          table[r][c] = (schemas[r] >> c & 1) ? 0 : static_cast<std::uint32_t>(r + 1);
        }
      }
      const std::vector<BitRule> f = p.reference.dependencies;
      for (const RequirementAnswer::Chase::Application& step : chase.list) {
        ASSERT_LT(step.first, step.second);
        ASSERT_LT(step.second, table.size());
        const Bits agree = bitsNamed(step.agree), equated = bitsNamed(step.equated);
        ASSERT_NE(equated, 0u);
        // Some dependencies of F with exactly that left side give every column equated.
        Bits given = 0;
        for (const BitRule& r : f) given |= r.lhs == agree ? r.rhs : 0;
        ASSERT_EQ(equated & ~given, 0u);
        auto& x = table[step.first];
        auto& y = table[step.second];
        for (Rank c : ranksOf(agree)) ASSERT_EQ(x[c], y[c]);
        for (Rank c : ranksOf(equated)) {
          ASSERT_NE(x[c], y[c]);
          const std::uint32_t keep = std::min(x[c], y[c]), gone = std::max(x[c], y[c]);
          for (auto& row : table) {
            if (row[c] == gone) row[c] = keep;
          }
        }
      }
      const bool full = std::any_of(table.begin(), table.end(), [](const auto& row) {
        return std::all_of(row.begin(), row.end(), [](std::uint32_t v) { return v == 0; });
      });
      ASSERT_EQ(full, *a.holds);
      if (!full) {
        // Finished: no dependency equates anything more.
        for (const BitRule& r : f) {
          for (const auto& x : table) {
            for (const auto& y : table) {
              const RankSet lhs = ranksOf(r.lhs);
              const bool agreeing =
                  std::all_of(lhs.begin(), lhs.end(), [&](Rank c) { return x[c] == y[c]; });
              if (!agreeing) continue;
              for (Rank c : ranksOf(r.rhs)) ASSERT_EQ(x[c], y[c]);
            }
          }
        }
        ++lossy;
      } else {
        ++holds;
      }
      applications += static_cast<int>(chase.list.size());
    }
  }
  EXPECT_GT(applications, 3000);
  EXPECT_GT(lossy, 300);
  EXPECT_GT(holds, 300);
}

// Past 20 rows or columns the answer is the one without steps, the applications not listed.
TEST(DesignDifferentialTest, ChaseStepsOfALargeTableAreNotListed) {
  const Requirement lossless[] = {Requirement::kLossless};
  struct Case {
    int rows;
    bool listed;
  };
  for (const Case c : {Case{19, true}, Case{20, false}}) {
    // A chain A0->A1->...: schema i holds Ai and Ai+1, so n rows have n + 1 columns.
    std::string schemas, dependencies;
    for (int i = 0; i < c.rows; ++i) {
      const std::string from = 'A' + std::to_string(i), to = 'A' + std::to_string(i + 1);
      schemas.append(from).append(",").append(to).append("\n");
      dependencies.append(from).append("->").append(to).append("\n");
    }
    const std::string input = schemas + "\n" + dependencies;
    SCOPED_TRACE(input);
    const Decomposition record = test_support::parseInput(input);
    const RankedRecord ranked = rankRecord(record);
    const RequirementAnswer a =
        checkAnswer(record, ranked, lossless, kDefaultBudget, false, true).front();
    const RequirementAnswer without =
        checkAnswer(record, ranked, lossless, kDefaultBudget, false, false).front();
    ASSERT_TRUE(a.chase.has_value());
    EXPECT_FALSE(without.chase.has_value());
    EXPECT_EQ(a.holds, std::optional<bool>(true));
    EXPECT_EQ(a.chase->ran, c.listed) << "the chain is settled by a growth, not by the chase";
    EXPECT_EQ(a.chase->listed, c.listed);
    EXPECT_EQ(a.chase->list.size(), a.chase->applications);
    EXPECT_EQ(a.chase->applications == 0, !c.listed);
    if (!c.listed) {
      EXPECT_EQ(a.reasons, without.reasons);
    }
  }
}

}  // namespace
}  // namespace fdp
