/*
 * Builds small decompositions and checks their text, set intersection, attribute closure and
 * dependency preservation against literal answers. The record helper turns plain lists into a
 * Decomposition, and the text functions also label failing cases. Closure and preservation are
 * tested apart, yet a preservation verdict rests by definition on closures cut down to each
 * schema.
 */
#include "model/decomposition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fdp {
namespace {

// Adds in list order, so an index into either argument is also the index to read back; either list
// may be empty.
Decomposition record(const std::vector<AttributeSet>& schemas,
                     const std::vector<FunctionalDependency>& dependencies) {
  Decomposition d;
  for (const AttributeSet& s : schemas) d.addSchema(s);
  for (const FunctionalDependency& f : dependencies) d.addDependency(f.lhs, f.rhs);
  return d;
}

TEST(DecompositionTest, RendersSetsAndDependencies) {
  struct Case {
    AttributeSet set;
    std::string text;
  };
  // No names and one empty name both print as nothing, so the text alone cannot tell them apart.
  // Order is by byte: a space (32) sorts before A (65), which puts " B" ahead of "A ".
  const Case sets[] = {
      {{}, ""},
      {{""}, ""},
      {{"", "A"}, ",A"},
      {{"A"}, "A"},
      {{"C", "A", "B"}, "A,B,C"},
      {{"A ", " B"}, " B,A "},
  };
  for (const Case& c : sets) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decomposition::attributeSetText(c.set), c.text);
  }
  EXPECT_EQ(Decomposition::dependencyText({{""}, {""}}), "->");
  EXPECT_EQ(Decomposition::dependencyText({{"A"}, {""}}), "A->");
  EXPECT_EQ(Decomposition::dependencyText({{"B", "A"}, {"C"}}), "A,B->C");
}

TEST(DecompositionTest, ListsKeepInputOrderAndDuplicates) {
  const Decomposition d = record({{"B", "A"}, {"C"}, {"B", "A"}}, {{{"A"}, {"B"}}, {{"A"}, {"B"}}});
  EXPECT_EQ(d.schemasText(), "A,B\nC\nA,B\n");
  EXPECT_EQ(d.dependenciesText(), "A->B\nA->B\n");
  EXPECT_EQ(d.schema(2), (AttributeSet{"A", "B"}));
  EXPECT_EQ(d.dependency(1), (FunctionalDependency{{"A"}, {"B"}}));
  EXPECT_EQ(Decomposition().schemasText(), "");
  EXPECT_EQ(Decomposition().dependenciesText(), "");
}

TEST(DecompositionTest, NamesGivenInAnyOrderAreSortedOnce) {
  Decomposition d;
  const std::vector<std::string_view> schema{"C", "A", "B", "A"};
  const std::vector<std::string_view> lhs{"b", "B", "b"};
  const std::vector<std::string_view> rhs{""};
  d.addSchema(schema);
  d.addDependency(lhs, rhs);
  EXPECT_EQ(d.schemasText(), "A,B,C\n");
  EXPECT_EQ(d.dependenciesText(), "B,b->\n");
}

TEST(DecompositionTest, IntersectionKeepsCommonNames) {
  struct Case {
    AttributeSet a, b, expected;
  };
  // Names match whole, so A and AB share nothing; a shared empty name gives a set of one element,
  // not an empty set.
  const Case cases[] = {
      {{"A", "B", "C"}, {"B", "C", "D"}, {"B", "C"}},
      {{}, {"A"}, {}},
      {{"A"}, {}, {}},
      {{"", "A"}, {""}, {""}},
      {{"A", "AB"}, {"AB", "B"}, {"AB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Decomposition::attributeSetText(c.a) + " & " +
                 Decomposition::attributeSetText(c.b));
    EXPECT_EQ(Decomposition::intersection(c.a, c.b), c.expected);
  }
}

TEST(DecompositionTest, ClosureDoesNotDependOnListOrder) {
  const AttributeSet all{"A", "B", "C", "D"};
  EXPECT_EQ(record({}, {{{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"C"}, {"D"}}}).closure({"A"}), all);
  // Reversed, a single pass from {A} would fire only A->B, since C->D and B->C were passed before
  // their left sides were reached. The closure must go on until nothing new is added.
  EXPECT_EQ(record({}, {{{"C"}, {"D"}}, {{"B"}, {"C"}}, {{"A"}, {"B"}}}).closure({"A"}), all);
}

TEST(DecompositionTest, ClosureEdges) {
  const Decomposition d =
      record({{"A", "B"}}, {{{"A", "B"}, {"C"}}, {{"C"}, {"D"}}, {{""}, {"E"}}});
  struct Case {
    AttributeSet x, expected;
  };
  // The empty name is an ordinary attribute: {""} fires the rule for E, but {} does not. Names the
  // decomposition has never seen stay in the result.
  const Case cases[] = {
      {{}, {}},
      {{"A"}, {"A"}},  // half a left side fires nothing
      {{"A", "B"}, {"A", "B", "C", "D"}},
      {{"Unknown"}, {"Unknown"}},
      {{"C", "Unknown"}, {"C", "D", "Unknown"}},
      {{""}, {"", "E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Decomposition::attributeSetText(c.x));
    EXPECT_EQ(d.closure(c.x), c.expected);
  }
  // A dependency with an empty left side always fires.
  EXPECT_EQ(record({}, {{{}, {"K"}}}).closure({}), AttributeSet{"K"});
}

TEST(DecompositionTest, PreservationVerdicts) {
  struct Case {
    const char* name;
    std::vector<AttributeSet> schemas;
    std::vector<FunctionalDependency> dependencies;
    bool preserved;
  };
  // In the three-schema case D->A lies in no single schema. From D, whose full closure is A,B,C,D,
  // schema C,D yields C, then B,C yields B, then A,B yields A. In "lost", A yields only C, and C
  // yields nothing more, so B is never reached.
  const Case cases[] = {
      {"no dependencies", {{"A"}}, {}, true},
      {"nothing at all", {}, {}, true},
      {"no schemas", {}, {{{"A"}, {"B"}}}, false},
      {"trivial without schemas", {}, {{{"A", "B"}, {"A"}}}, true},
      {"trivial with schemas", {{"C"}}, {{{"A"}, {"A"}}}, true},
      {"arrowless line", {{"A"}}, {{{""}, {""}}}, true},
      {"right side in no schema", {{"A", "B"}}, {{{"A"}, {"B", "X"}}}, false},
      {"lost", {{"A", "C"}, {"B", "C"}}, {{{"A"}, {"B"}}, {{"B"}, {"C"}}}, false},
      {"reached through three schemas",
       {{"A", "B"}, {"B", "C"}, {"C", "D"}},
       {{{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"C"}, {"D"}}, {{"D"}, {"A"}}},
       true},
      {"lost after preserved ones", {{"A", "B"}, {"C"}}, {{{"A"}, {"B"}}, {{"B"}, {"C"}}}, false},
      {"empty left side held by a schema", {{"K"}}, {{{}, {"K"}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(record(c.schemas, c.dependencies).preservesDependencies(), c.preserved);
  }
}

}  // namespace
}  // namespace fdp
