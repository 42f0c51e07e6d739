/*
 * Writes a finished explanation as plain text: a line of counts, the schemas, each dependency with
 * the reason it is kept or lost, the attributes no schema holds, the join test and the verdict.
 * write() sets that order and the other methods append their part to the same string. Unlike the
 * JSON writer it works on stored results and computes none of them anew. Schemas, dependencies and
 * rows are numbered from 1 in the text, though their indexes start at 0. Tables beyond
 * kShownTableSize are described in words instead.
 */
#include "app/explanation_text.h"

#include <string_view>

namespace fdp {
namespace {

constexpr std::string_view kUniverse = "attributes named in schemas or dependencies";

class TextWriter {
 public:
  TextWriter(const Explanation& explanation, std::string& out,
             const std::function<void()>& itemDone)
      : e_(explanation), out_(out), itemDone_(itemDone) {}

  void write();

 private:
  void done() {
    // The callback is optional, and calling an empty std::function would throw.
    if (itemDone_) itemDone_();
  }
  // Names come out in the order of the set's indexes; an empty set writes nothing.
  void names(const IndexSet& set) {
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (i != 0) out_ += ',';
      out_ += e_.attributes[set[i]];
    }
  }
  void number(std::size_t value) { out_ += std::to_string(value); }
  // Only 1 takes the singular: "0 schemas", "1 schema", "2 schemas".
  void count(std::size_t value, std::string_view one, std::string_view many) {
    number(value);
    out_ += ' ';
    out_ += value == 1 ? one : many;
  }
  void dependency(std::size_t index);
  void counterexample(const DependencyExplanation& d);
  void join();

  const Explanation& e_;
  std::string& out_;
  const std::function<void()>& itemDone_;
};

void TextWriter::write() {
  count(e_.schemas.size(), "schema", "schemas");
  out_ += ", ";
  count(e_.attributes.size(), "attribute", "attributes");
  out_ += ", ";
  count(e_.dependencies.size(), "dependency", "dependencies");
  out_ += "\n\n";
  done();
  for (std::size_t s = 0; s < e_.schemas.size(); ++s) {
    out_ += "schema ";
    number(s + 1);
    out_ += ": ";
    names(e_.schemas[s]);
    out_ += '\n';
    done();
  }
  // The blank line belongs to the section before it; with no schemas the one after the counts is
  // enough.
  if (!e_.schemas.empty()) out_ += '\n';
  for (std::size_t d = 0; d < e_.dependencies.size(); ++d) {
    dependency(d);
    done();
  }
  if (!e_.dependencies.empty()) out_ += '\n';
  out_ += "named by a dependency but held by no schema: ";
  if (e_.unheld.empty()) {
    out_ += "none";
  } else {
    names(e_.unheld);
  }
  out_ += "\n\n";
  // The unheld names, the join test and the verdict are reported together by the single done() at
  // the end.
  join();
  out_ += '\n';
  out_ += e_.preserved ? "fuggosegorzo\n" : "nem fuggosegorzo\n";
  done();
}

void TextWriter::dependency(std::size_t index) {
  const DependencyExplanation& d = e_.dependencies[index];
  out_ += "dependency ";
  number(index + 1);
  out_ += ": ";
  names(d.lhs);
  out_ += "->";
  names(d.rhs);
  out_ += '\n';
  switch (d.certificate) {
    case Certificate::kTrivial:
      out_ += "  preserved: trivial, the right side is inside the left side\n";
      return;
    case Certificate::kInsideSchema:
      out_ += "  preserved: inside schema ";
      number(d.schema + 1);
      out_ += '\n';
      return;
    case Certificate::kDerived:
      out_ += "  preserved: derived through the schemas\n";
      for (const DerivationStep& step : d.steps) {
        out_ += "  schema ";
        // A step with schema index 1 reads "schema 2: from {A} it derives {B}".
        number(step.schema + 1);
        out_ += ": from {";
        names(step.from);
        out_ += "} it derives {";
        names(step.gained);
        out_ += "}\n";
      }
      return;
    case Certificate::kLost:
      out_ += "  lost\n  derivable from the left side: ";
      names(d.derivable);
      out_ += "\n  out of reach: ";
      names(d.unreachable);
      out_ += '\n';
      counterexample(d);
      return;
  }
}

void TextWriter::counterexample(const DependencyExplanation& d) {
  const std::size_t all = e_.attributes.size();
  // Too many columns for two readable rows, so the rule that builds them is stated, with the
  // number of attributes on which the rows differ.
  if (all > kShownTableSize) {
    out_ += "  counterexample: row 1 is 0 on all ";
    number(all);
    out_ += " attributes; row 2 is 0 on the derivable ones and 1 on the other ";
    number(all - d.derivable.size());
    out_ += '\n';
    return;
  }
  out_ += "  counterexample, two rows that agree exactly on the derivable names, over: ";
  // Every index from 0 up, so that the heading lists the names in the same order as the values
  // below it.
  IndexSet everything;
  for (std::size_t a = 0; a < all; ++a) everything.push_back(static_cast<AttributeIndex>(a));
  names(everything);
  out_ += "\n  row 1: ";
  for (std::size_t a = 0; a < all; ++a) out_ += a == 0 ? "0" : ",0";
  out_ += "\n  row 2: ";
  std::size_t next = 0;  // derivable is sorted
  // `next` moves on only when a column matches, so one pass is enough. With 3 attributes and
  // derivable {0, 1} the row reads 0,0,1; once the derivable indexes are used up, every further
  // column is 1.
  for (std::size_t a = 0; a < all; ++a) {
    const bool agrees = next < d.derivable.size() && d.derivable[next] == a;
    if (agrees) ++next;
    if (a != 0) out_ += ',';
    out_ += agrees ? '0' : '1';
  }
  out_ += '\n';
}

void TextWriter::join() {
  const JoinTest& j = e_.join;
  out_ += "lossless join: ";
  // Has to come first: without a decision neither `lossless` nor the row may be reported as a
  // result.
  if (!j.decided) {
    out_ += "not decided, the chase stopped at its work limit on a table of ";
    count(j.rows, "row", "rows");
    out_ += " and ";
    count(j.columns, "column", "columns");
    out_ += "\n";
    return;
  }
  // Row r of the table stands for schema r, so the same number is printed for both.
  if (j.lossless) {
    out_ += "lossless, row ";
    number(j.row + 1);
    out_ += " (schema ";
    number(j.row + 1);
    out_ += ") is fully distinguished\n";
  } else {
    out_ += "lossy, no row is fully distinguished\n";
  }
  out_ += "  chase over the ";
  count(j.columns, "attribute", "attributes");
  out_ += " (";
  out_ += kUniverse;
  out_ += "), one row per schema\n";
  // The distinguished row already proves a lossless join; the table is shown only as evidence of a
  // lossy one.
  if (j.lossless) return;
  // With no rows the heading below would stand over an empty table.
  if (j.rows == 0) {
    out_ += "  final table: no rows, as there is no schema\n";
    return;
  }
  if (j.rows > kShownTableSize || j.columns > kShownTableSize) {
    out_ += "  final table: ";
    count(j.rows, "row", "rows");
    out_ += ", ";
    count(j.columns, "column", "columns");
    out_ += ", too large to show\n";
    return;
  }
  out_ += "  final table (a distinguished, bK the symbol of row K) over: ";
  IndexSet everything;
  // Column c is attribute c, so the heading is made from the table's width.
  for (std::size_t a = 0; a < j.columns; ++a) everything.push_back(static_cast<AttributeIndex>(a));
  names(everything);
  out_ += '\n';
  for (std::size_t r = 0; r < j.table.size(); ++r) {
    out_ += "  row ";
    number(r + 1);
    out_ += ": ";
    for (std::size_t c = 0; c < j.table[r].size(); ++c) {
      if (c != 0) out_ += ',';
      // Symbol 0 is the distinguished one and any other is printed with its number: 0, 2, 0
      // becomes "a,b2,a".
      if (j.table[r][c] == 0) {
        out_ += 'a';
      } else {
        out_ += 'b';
        number(j.table[r][c]);
      }
    }
    out_ += '\n';
  }
}

}  // namespace

void appendExplanationText(const Explanation& explanation, std::string& out,
                           const std::function<void()>& itemDone) {
  TextWriter(explanation, out, itemDone).write();
}

}  // namespace fdp
