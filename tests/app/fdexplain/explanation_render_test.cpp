// The text and JSON renderings of an explanation: exact text for small inputs, names written
// byte for byte, JSON that always parses, and both forms agreeing with fdpreserv's rendering.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/json_text.h"
#include "app/common/line_parser.h"
#include "app/common/report_text.h"
#include "app/fdexplain/explanation_json.h"
#include "app/fdexplain/explanation_text.h"
#include "model/explain/explanation.h"
#include "model/preservation/preservation.h"
#include "tests/support/parse_input.h"
#include "tests/support/random_input.h"

namespace fdp {
namespace {

using namespace std::string_literals;

// Feeds small inputs through the parser and an Explainer and checks what the text and JSON writers
// append to a string. The helpers wrap that path, and each call parses again and builds its own
// Explainer, so the text and JSON of one input come from separate runs. Table-driven tests pin
// exact output, JSON members and UTF-8 handling, and the last test compares both forms with lines
// and a verdict computed from the record itself. The memory-bound test builds its Explainers
// directly, since the helpers pass no bound.
Decomposition parse(const std::string& input) { return test_support::parseInput(input); }

// The record is declared before the explainer built from it, so it is destroyed after it. The
// result is a std::string throughout, so names with NUL or invalid bytes reach the comparisons
// unchanged.
std::string textOf(const std::string& input) {
  const Decomposition record = parse(input);
  Explainer explainer(record);
  std::string out;
  appendExplanationText(explainer, out);
  return out;
}

std::string jsonTextOf(const std::string& input) {
  const Decomposition record = parse(input);
  Explainer explainer(record);
  std::string out;
  appendExplanationJson(explainer, out);
  return out;
}

// Parsing throws on malformed JSON, including strings that are not valid UTF-8, so a call that
// returns has already shown that the writer's output is well formed.
nlohmann::json jsonOf(const std::string& input) { return nlohmann::json::parse(jsonTextOf(input)); }

// Splits at newlines only: a carriage return stays part of its line, a blank line becomes an empty
// string, and the final newline adds no extra entry. Empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(ExplanationRenderTest, TextOfSmallInputs) {
  struct Case {
    std::string name;
    std::string input;
    // The complete output, compared byte for byte, so a change to spacing, wording or the blank
    // lines between sections has to be made here too.
    std::string text;
  };
  // The closing verdict speaks of the dependencies alone: "lossy by the closures" has a lossy join
  // and still ends in fuggosegorzo. In that case C->B adds nothing to A,B or to B,C, so row 1 is
  // a,a,b1 and row 2 is b2,a,a, with bK wherever schema K's closure lacks the attribute. The
  // odd-names case needs the s suffix on both literals, as conversion from a plain literal would
  // end at the first NUL. Names are listed in byte order, which puts " x" before "B\r".
  const Case cases[] = {
      {"empty input", "",
       "0 schemas, 0 attributes, 0 dependencies\n\n"
       "named by a dependency but held by no schema: none\n\n"
       "lossless join: lossy, no row is fully distinguished\n"
       "  chase over the 0 attributes (attributes named in schemas or dependencies), one row per "
       "schema\n"
       "  final table: no rows, as there is no schema\n\n"
       "fuggosegorzo\n"},
      {"odd names kept as bytes", "B\r, x,\xff\n\n\xff->B\r\n\0->Q\n"s,
       "1 schema, 5 attributes, 2 dependencies\n\n"
       "schema 1:  x,B\r,\xff\n\n"
       "dependency 1: \xff->B\r\n"
       "  preserved: inside schema 1\n"
       "dependency 2: \0->Q\n"
       "  lost\n"
       "  derivable from the left side: \0\n"
       "  out of reach: Q\n"
       "  counterexample, two rows that agree exactly on the derivable names, over: "
       "\0, x,B\r,Q,\xff\n"
       "  row 1: 0,0,0,0,0\n"
       "  row 2: 0,1,1,1,1\n\n"
       "named by a dependency but held by no schema: \0,Q\n\n"
       "lossless join: lossy, no row is fully distinguished\n"
       "  chase over the 5 attributes (attributes named in schemas or dependencies), "
       "one row per schema\n"
       "  no schema holds \0, so no row gets the distinguished symbol there\n\n"
       "nem fuggosegorzo\n"s},
      {"trivial and derived", "A,B\nB,C\n\nA->B\nB->C\nA,C->A\nA->C\n",
       "2 schemas, 3 attributes, 4 dependencies\n\n"
       "schema 1: A,B\nschema 2: B,C\n\n"
       "dependency 1: A->B\n  preserved: inside schema 1\n"
       "dependency 2: B->C\n  preserved: inside schema 2\n"
       "dependency 3: A,C->A\n  preserved: trivial, the right side is inside the left side\n"
       "dependency 4: A->C\n  preserved: derived through the schemas\n"
       "  schema 1: from {A} it derives {B}\n"
       "  schema 2: from {B} it derives {C}\n\n"
       "named by a dependency but held by no schema: none\n\n"
       "lossless join: lossless, row 1 (schema 1) is fully distinguished\n"
       "  chase over the 3 attributes (attributes named in schemas or dependencies), one row per "
       "schema\n"
       "  from schema 1, each step merges its row with a schema's row:\n"
       "  schema 2: from {B} it derives {C}\n\n"
       "fuggosegorzo\n"},
      {"lossy by the closures", "A,B\nB,C\n\nC->B\n",
       "2 schemas, 3 attributes, 1 dependency\n\n"
       "schema 1: A,B\nschema 2: B,C\n\n"
       "dependency 1: C->B\n  preserved: inside schema 2\n\n"
       "named by a dependency but held by no schema: none\n\n"
       "lossless join: lossy, no row is fully distinguished\n"
       "  chase over the 3 attributes (attributes named in schemas or dependencies), one row per "
       "schema\n"
       "  no schema's closure holds every attribute; each row of this certificate agrees with "
       "the distinguished row exactly on its schema's closure\n"
       "  certificate (a distinguished, bK the symbol of row K) over: A,B,C\n"
       "  row 1: a,a,b1\n"
       "  row 2: b2,a,a\n\n"
       "fuggosegorzo\n"},
      // The closure of A,B is everything, yet the growth from it never gets C: the rows meet
      // on B alone, which determines nothing.
      {"lossy by a stuck growth", "A,B\nB,C\n\nA->C\n",
       "2 schemas, 3 attributes, 1 dependency\n\n"
       "schema 1: A,B\nschema 2: B,C\n\n"
       "dependency 1: A->C\n  lost\n"
       "  derivable from the left side: A\n  out of reach: C\n"
       "  counterexample, two rows that agree exactly on the derivable names, over: A,B,C\n"
       "  row 1: 0,0,0\n  row 2: 0,1,1\n\n"
       "named by a dependency but held by no schema: none\n\n"
       "lossless join: lossy, no row is fully distinguished\n"
       "  chase over the 3 attributes (attributes named in schemas or dependencies), one row per "
       "schema\n"
       "  the growth from schema 1 through the schemas stops short of every attribute: in this "
       "certificate the schemas it holds share the row of what it reached, and any two rows "
       "agree on a set whose closure adds nothing\n"
       "  certificate (a distinguished, bK the symbol of row K) over: A,B,C\n"
       "  row 1: a,a,b1\n"
       "  row 2: b2,a,a\n\n"
       "nem fuggosegorzo\n"},
      // The growth from schema 3 stops at A,E; its row and schema 4's agree on E and so on D,
      // and on C after schema 2's: certificate rows that take those names take everything.
      // Only the chase settles it.
      {"lossy by the chase", "C\nA,D\nA,E\nC,E\n\nA,C->C\nE->D\nA->C\n",
       "4 schemas, 4 attributes, 3 dependencies\n"
       "\n"
       "schema 1: C\n"
       "schema 2: A,D\n"
       "schema 3: A,E\n"
       "schema 4: C,E\n"
       "\n"
       "dependency 1: A,C->C\n"
       "  preserved: trivial, the right side is inside the left side\n"
       "dependency 2: E->D\n"
       "  lost\n"
       "  derivable from the left side: E\n"
       "  out of reach: D\n"
       "  counterexample, two rows that agree exactly on the derivable names, over: A,C,D,E\n"
       "  row 1: 0,0,0,0\n"
       "  row 2: 1,1,1,0\n"
       "dependency 3: A->C\n"
       "  lost\n"
       "  derivable from the left side: A\n"
       "  out of reach: C\n"
       "  counterexample, two rows that agree exactly on the derivable names, over: A,C,D,E\n"
       "  row 1: 0,0,0,0\n"
       "  row 2: 0,1,1,1\n"
       "\n"
       "named by a dependency but held by no schema: none\n"
       "\n"
       "lossless join: lossy, no row is fully distinguished\n"
       "  chase over the 4 attributes (attributes named in schemas or dependencies), one row per "
       "schema\n"
       "  the chase stored 11 cells within its memory bound of 1024 MB (--chase-memory)\n"
       "  final table (a distinguished, bK the symbol of row K) over: A,C,D,E\n"
       "  row 1: b1,a,b1,b1\n"
       "  row 2: a,b2,a,b2\n"
       "  row 3: a,b2,b3,a\n"
       "  row 4: b4,a,b3,a\n"
       "\n"
       "nem fuggosegorzo\n"},
      {"citing a later dependency", "A,B\nB,C\nC,D\n\nA->D\nB->D\nA->B\nB->C\nC->D\n",
       "3 schemas, 4 attributes, 5 dependencies\n\n"
       "schema 1: A,B\nschema 2: B,C\nschema 3: C,D\n\n"
       "dependency 1: A->D\n  preserved: derived through the schemas\n"
       "  schema 1: from {A} it derives {B}\n"
       "  as dependency 2: from {B} it derives {D}\n"
       "dependency 2: B->D\n  preserved: derived through the schemas\n"
       "  schema 2: from {B} it derives {C}\n"
       "  schema 3: from {C} it derives {D}\n"
       "dependency 3: A->B\n  preserved: inside schema 1\n"
       "dependency 4: B->C\n  preserved: inside schema 2\n"
       "dependency 5: C->D\n  preserved: inside schema 3\n\n"
       "named by a dependency but held by no schema: none\n\n"
       "lossless join: lossless, row 1 (schema 1) is fully distinguished\n"
       "  chase over the 4 attributes (attributes named in schemas or dependencies), one row per "
       "schema\n"
       "  from schema 1, each step merges its row with a schema's row:\n"
       "  schema 2: from {B} it derives {C}\n"
       "  schema 3: from {C} it derives {D}\n\n"
       "fuggosegorzo\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textOf(c.input), c.text);
  }
}

TEST(ExplanationRenderTest, LargeTablesAreDescribedNotShown) {
  // 21 attributes, one schema each: every counterexample and the chase table are too wide.
  std::string input;
  // The letters a to u make 21 one-attribute schemas, and the blank line added next ends the
  // schema part. No schema holds both a and b, so a->b is lost and only a itself is derivable from
  // a, which leaves the 20 differing attributes expected below.
  for (char c = 'a'; c <= 'u'; ++c) input += std::string(1, c) + "\n";
  input += "\na->b\n";
  const std::vector<std::string> text = lines(textOf(input));
  // Matches whole lines, so a sentence that gained a prefix or a longer ending would not be found.
  const auto has = [&text](const std::string& line) {
    return std::find(text.begin(), text.end(), line) != text.end();
  };
  EXPECT_TRUE(
      has("  counterexample: row 1 is 0 on all 21 attributes; row 2 is 0 on the "
          "derivable ones and 1 on the other 20"));
  // One row per schema and one column per attribute give 21 by 21.
  EXPECT_TRUE(has("  certificate: 21 rows, 21 columns, too large to show"));
  const nlohmann::json json = jsonOf(input);
  const auto& counterexample = json["dependencies"][0]["counterexample"];
  EXPECT_EQ(counterexample["differing"], 20);
  // A wide counterexample keeps its count but leaves out the rows, and the join likewise has no
  // table. Absence is asked with contains because json is const, and operator[] on a const object
  // requires the member to exist.
  EXPECT_FALSE(counterexample.contains("rows"));
  EXPECT_FALSE(json["lossless_join"].contains("table"));
}

TEST(ExplanationRenderTest, JsonKeepsValidNamesExactAndReplacesInvalidBytes) {
  struct Case {
    std::string name;
    std::string shown;  // after parsing the JSON back
    // Hex of the whole name, not just of its bad bytes: "A\xc3" gives 41c3, although the A is
    // shown as it is.
    std::string hex;    // empty when the name is valid UTF-8
  };
  // Each bad byte here becomes one U+FFFD (ef bf bd), so the three-byte surrogate is shown as
  // three of them. The name with a NUL is built with an explicit length, since the constructor
  // without one would stop at the NUL. A hex escape takes in every hex digit that follows it, so a
  // new name with a letter from a to f or a digit after an escape needs a split literal.
  const Case cases[] = {
      {"A", "A", ""},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", ""},
      {std::string("N\0L", 3), std::string("N\0L", 3), ""},
      {"B\r", "B\r", ""},
      {"\xff", "\xef\xbf\xbd", "ff"},
      {"A\xc3", "A\xef\xbf\xbd", "41c3"},
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "eda080"},  // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    // The name stands in the schema and in the dependency, yet the size check below expects it
    // only once among the undecodable names.
    const std::string input = c.name + ",Z\n\n" + c.name + "->Z\n";
    nlohmann::json json;
    // The parser rejects invalid UTF-8 inside strings, so this also proves that the bad bytes were
    // replaced before writing.
    ASSERT_NO_THROW(json = jsonOf(input));
    const auto& schema = json["schemas"][0];
    // The schema is searched because the position varies: A sorts before Z, while a name that
    // starts with a byte above 0x7f sorts after it.
    EXPECT_NE(std::find(schema.begin(), schema.end(), c.shown), schema.end());
    EXPECT_EQ(json["dependencies"][0]["lhs"][0], c.shown);
    EXPECT_EQ(isValidUtf8(c.name), c.hex.empty());
    const auto& undecodable = json["undecodable_names"];
    if (c.hex.empty()) {
      EXPECT_TRUE(undecodable.empty());
    } else {
      // An assertion that ends the test, because the next lines index element 0.
      ASSERT_EQ(undecodable.size(), 1u);
      EXPECT_EQ(undecodable[0]["hex"], c.hex);
      EXPECT_EQ(undecodable[0]["shown_as"], c.shown);
    }
  }
}

// The members scripts read: the plain verdict, each certificate's name, and how the join was
// decided.
TEST(ExplanationRenderTest, JsonMembersForScripts) {
  struct Case {
    std::string input;
    bool preserved;
    // One entry per dependency, in input order.
    std::vector<std::string> certificates;
    std::string method;
    bool lossless;
  };
  // The first case shows which certificate wins: B,C->B lies inside schema 2 but is reported as
  // trivial. Its A->C is derived, as schema 1 leads from A to B and schema 2 from B to C. In the
  // last case there is nothing to lose, so an empty input is preserved, while its join is not
  // lossless because no row exists. In the case before it, C is in no schema, and that alone
  // settles the join.
  const Case cases[] = {
      {"A,B\nB,C\n\nB->C\nA->C\nB,C->B\nA->B\n",
       true,
       {"inside schema", "derived", "trivial", "inside schema"},
       "growth",
       true},
      {"A,B\nB,C\n\nA->C\n", false, {"lost"}, "stuck_growth", false},
      {"C\nC\nA,B,D\n\nB->C\nC->B\nD->C\n", false, {"lost", "lost", "lost"}, "stuck_growth", false},
      {"C\nA,D\nA,E\nC,E\n\nA,C->C\nE->D\nA->C\n",
       false,
       {"trivial", "lost", "lost"},
       "chase",
       false},
      {"A,B\nB,C\n\nC->B\n", true, {"inside schema"}, "closures", false},
      {"A,B\n\nB->C\n", false, {"lost"}, "unheld_attribute", false},
      {"", true, {}, "no_schemas", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const nlohmann::json json = jsonOf(c.input);
    ASSERT_TRUE(json["preserved"].is_boolean());
    EXPECT_EQ(json["preserved"], c.preserved);
    // The boolean and the worded verdict are separate members and must agree.
    EXPECT_EQ(json["verdict"], c.preserved ? "fuggosegorzo" : "nem fuggosegorzo");
    std::vector<std::string> certificates;
    // Collected first and compared as a whole vector, so a missing, extra or reordered dependency
    // fails as well as a wrong certificate.
    for (const auto& d : json["dependencies"]) certificates.push_back(d["certificate"]);
    EXPECT_EQ(certificates, c.certificates);
    EXPECT_EQ(json["lossless_join"]["method"], c.method);
    EXPECT_EQ(json["lossless_join"]["lossless"], c.lossless);
  }
}

TEST(ExplanationRenderTest, UndecidedJoinStatesItsBoundAndGivesNoAnswer) {
  // Only the chase decides this input; a bound of one byte stops it at once.
  const Decomposition record =
      parse("A,D\nA,B\nB,E\nC,D,E\nA,E\n\nA->C\nB->C\nC->D\nD,E->C\nC,E->A\n");
  // The second argument is the chase's memory bound in bytes, and each rendering gets an explainer
  // of its own.
  Explainer text(record, 1);
  Explainer json(record, 1);
  std::string out;
  appendExplanationText(text, out);
  const std::vector<std::string> all = lines(out);
  EXPECT_NE(std::find(all.begin(), all.end(),
                      "lossless join: not decided, the chase needs more than its memory bound "
                      "of 1 byte; run again with a larger --chase-memory"),
            all.end())
      << out;
  // The writers append, so without this the JSON would follow the text and fail to parse.
  out.clear();
  appendExplanationJson(json, out);
  // Held by value on purpose: the parsed document is a temporary that dies at the end of this
  // statement, and a reference into it would dangle.
  const auto join = nlohmann::json::parse(out)["lossless_join"];
  EXPECT_EQ(join["decided"], false);
  EXPECT_EQ(join["method"], "memory_bound");
  EXPECT_EQ(join["memory_bound_bytes"], 1);
  // The member has to be absent rather than false, so that a script cannot read an undecided join
  // as a lossy one.
  EXPECT_FALSE(join.contains("lossless"));
}

TEST(ExplanationRenderTest, Utf8Validation) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The pairs sit on both sides of the limits: f4 8f bf bf is U+10FFFF, the last code point, and
  // f4 90 80 80 would be the one after it. e0 80 af spells U+002F in three bytes where one is
  // enough, so it is overlong like c0 af. e2 82 is the euro sign e2 82 ac without its last byte,
  // 80 is a continuation byte with no lead, and f8 would start a five-byte form, which UTF-8 does
  // not have.
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xc3\xa9", true},
      {"\xe2\x82\xac", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},
      {"\x80", false},
      {"\xc3", false},
      {"\xc0\xaf", false},  // overlong
      {"\xe0\x80\xaf", false},
      {"\xed\xbf\xbf", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf8\x88\x80\x80\x80", false},
      {"\xe2\x82", false},
  };
  for (const Case& c : cases) {
    // Printed in escaped form, as the raw bytes may not be valid text.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(isValidUtf8(c.text), c.valid);
  }
}

// Both forms render every dependency as fdpreserv does, end with its verdict, and always parse.
TEST(ExplanationRenderTest, BothFormsAgreeWithTheRecordOnRandomInputs) {
  // The fixed seed repeats the same inputs on each run, and the trace below prints the failing
  // one.
  std::mt19937 random(31337);
  const test_support::RandomInputShape shape{
      .attributes = 7, .maxSchemas = 4, .maxDependencies = 6, .oddNames = true};
  for (int i = 0; i < 2000; ++i) {
    const std::string input = test_support::randomInput(random, shape);
    SCOPED_TRACE(testing::PrintToString(input));
    const Decomposition record = parse(input);
    // Computed from the record without the Explainer, so the verdict in both renderings is checked
    // against a separate call.
    const std::string verdict = preservesDependencies(record) ? "fuggosegorzo" : "nem fuggosegorzo";
    const std::string text = textOf(input);
    // The expected lines are built from the record, numbered from 1 as in the output, while its
    // indexes start at 0.
    std::string schemas, dependencies;
    for (std::size_t s = 0; s < record.schemaCount(); ++s) {
      schemas += "schema " + std::to_string(s + 1) + ": " +
                 attributeSetText(test_support::schemaSet(record, s)) + "\n";
    }
    for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
      dependencies += "dependency " + std::to_string(d + 1) + ": " +
                      dependencyText(test_support::dependencySets(record, d)) + "\n";
    }
    // Searched as one block, so the schema lines must be adjacent and in order. With no schemas
    // the block is empty and is found at once.
    EXPECT_NE(text.find(schemas), std::string::npos);
    std::size_t at = 0;
    for (const std::string& line : lines(dependencies)) {
      // Each search starts where the last line was found, which forces the dependencies into input
      // order while letting their explanations stand between them. The added newline stops
      // "dependency 1: A->B" from matching a line that goes on with ",C".
      at = text.find(line + "\n", at);
      ASSERT_NE(at, std::string::npos) << line;
    }
    // The blank line before the verdict matters: without it, an expected "fuggosegorzo" would also
    // match the end of "nem fuggosegorzo".
    EXPECT_TRUE(text.ends_with("\n\n" + verdict + "\n"));
    nlohmann::json json;
    ASSERT_NO_THROW(json = jsonOf(input));
    EXPECT_EQ(json["verdict"], verdict);
    EXPECT_EQ(json["dependencies"].size(), record.dependencyCount());
    // The count covers names found only in dependencies too, as with the 5 attributes of the
    // odd-names case, two of which no schema holds.
    EXPECT_EQ(json["summary"]["attributes"], record.names().size());
  }
}

}  // namespace
}  // namespace fdp
