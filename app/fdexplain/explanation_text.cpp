// fdexplain's text: the walk's pieces in words.
#include "app/fdexplain/explanation_text.h"

#include <span>
#include <string_view>

#include "app/common/report_text.h"
#include "app/fdexplain/certificate_cells.h"
#include "app/fdexplain/explanation_limits.h"
#include "app/fdexplain/explanation_walk.h"

namespace fdp {
namespace {

// The JSON rendering spells out the same words in its "universe" member, so a change here belongs
// there too.
constexpr std::string_view kUniverse = "attributes named in schemas or dependencies";

// Words each piece as complete lines, so many of the begin and end calls that JSON needs for
// brackets have nothing to do here. It takes no callback: the walk alone tells the caller when a
// piece is done.
class TextSink final : public ExplanationSink {
 public:
  TextSink(const std::vector<std::string_view>& attributes, std::string& out)
      : attributes_(attributes), out_(out) {}

  void summary(std::size_t schemas, std::size_t attributes, std::size_t dependencies) override {
    count(schemas, "schema", "schemas");
    out_ += ", ";
    count(attributes, "attribute", "attributes");
    out_ += ", ";
    count(dependencies, "dependency", "dependencies");
    out_ += "\n\n";
  }
  void schemasBegin() override {}
  void schema(std::size_t index, std::span<const Rank> set) override {
    out_ += "schema ";
    number(index + 1);
    out_ += ": ";
    names(set);
    out_ += '\n';
  }
  // An empty list leaves no blank line of its own, since the summary already ended with one.
  void schemasEnd(std::size_t count) override { blankAfter(count); }
  void dependenciesBegin() override {}
  void dependenciesEnd(std::size_t count) override { blankAfter(count); }

  // Writes just the heading; the certificate's pieces add the indented lines below it.
  void dependency(std::size_t index, const DependencyExplanation& d) override {
    heading("dependency ", index, d.lhs, d.rhs);
  }
  void trivial() override {
    out_ += "  preserved: trivial, the right side is inside the left side\n";
  }
  void insideSchema(std::size_t schema) override {
    out_ += "  preserved: inside schema ";
    number(schema + 1);
    out_ += '\n';
  }
  void derived() override { out_ += "  preserved: derived through the schemas\n"; }
  void lost(std::span<const Rank> derivable, std::optional<std::size_t> derivableOf,
            std::span<const Rank> unreachable) override {
    out_ += "  lost\n  derivable from the left side: ";
    // The set may be given as a difference from another dependency's. With derivableOf 2 the line
    // reads "those of dependency 3", followed by " and " and the extra names if there are any.
    // Without derivableOf, `derivable` is the whole set.
    if (derivableOf) {
      out_ += "those of dependency ";
      number(*derivableOf + 1);
      if (!derivable.empty()) out_ += " and ";
    }
    names(derivable);
    out_ += "\n  out of reach: ";
    names(unreachable);
    out_ += '\n';
  }
  void counterexample(std::size_t attributes, std::size_t differing, bool shown) override {
    // The walk sends no rows in this case, so the sentence has to describe them in full. With 25
    // attributes of which 5 are derivable, row 2 is 0 on those 5 and 1 on the other 20.
    if (!shown) {
      out_ += "  counterexample: row 1 is 0 on all ";
      number(attributes);
      out_ += " attributes; row 2 is 0 on the derivable ones and 1 on the other ";
      number(differing);
      out_ += '\n';
      return;
    }
    out_ += "  counterexample, two rows that agree exactly on the derivable names, over: ";
    // The header names the columns in the order in which the rows below list their cells.
    allNames();
    out_ += '\n';
  }
  void counterexampleRow(std::size_t row, std::size_t attributes,
                         std::span<const Rank> derivable) override {
    out_ += "  row ";
    // Already 1 or 2, unlike the zero-based indexes elsewhere in this class, so nothing is added.
    number(row);
    out_ += ": ";
    appendCounterexampleRow(row, attributes, derivable, out_);
    out_ += '\n';
  }
  void counterexampleEnd(bool /*shown*/) override {}
  void dependencyEnd() override {}

  void lemmasBegin() override {}
  void lemma(std::size_t index, const Lemma& lemma) override {
    heading("lemma ", index, lemma.lhs, lemma.rhs);
  }
  void lemmaEnd() override {}
  void lemmasEnd(std::size_t count) override { blankAfter(count); }

  void stepsBegin() override {}
  void step(std::size_t /*index*/, const DerivationStep& step) override {
    // The optionals are tested first because the schema is meant only when neither is set.
    // Citations print one-based, to match the numbers in the headings.
    if (step.cited) {
      out_ += "  as dependency ";
      number(*step.cited + 1);
    } else if (step.lemma) {
      out_ += "  as lemma ";
      number(*step.lemma + 1);
    } else {
      out_ += "  schema ";
      number(step.schema + 1);
    }
    // The braces keep an empty set visible as {}.
    out_ += ": from {";
    names(step.from);
    out_ += "} it derives {";
    names(step.gained);
    out_ += "}\n";
  }
  void stepsEnd() override {}

  void unheld(std::span<const Rank> set) override {
    out_ += "named by a dependency but held by no schema: ";
    // Unlike the lemmas, this line is written even when there is nothing to list, so the emptiness
    // is put in words.
    if (set.empty()) {
      out_ += "none";
    } else {
      names(set);
    }
    out_ += "\n\n";
  }

  void join(const JoinTest& j) override {
    out_ += "lossless join: ";
    // Undecided comes first: a missing full row means lossy only once the test has been decided.
    if (!j.decided()) {
      out_ += "not decided, the chase needs more than its memory bound of ";
      bytes(j.memoryBound);
      out_ += "; run again with a larger --chase-memory\n";
    } else if (const std::optional<std::size_t> row = j.fullRow()) {
      out_ += "lossless, row ";
      number(*row + 1);
      // The table has one row per schema in the same order, so the same number names both.
      out_ += " (schema ";
      number(*row + 1);
      out_ += ") is fully distinguished\n";
    } else {
      out_ += "lossy, no row is fully distinguished\n";
    }
    out_ += "  chase over the ";
    count(j.columns, "attribute", "attributes");
    out_ += " (";
    out_ += kUniverse;
    out_ += "), one row per schema\n";
  }
  void chaseCost(std::size_t cells, std::size_t memoryBound, bool decided) override {
    // An undecided chase gives just the cells stored so far, as join has already named the bound
    // that stopped it.
    if (!decided) {
      out_ += "  the chase stopped after storing ";
      count(cells, "cell", "cells");
      out_ += '\n';
      return;
    }
    out_ += "  the chase stored ";
    count(cells, "cell", "cells");
    out_ += " within its memory bound of ";
    bytes(memoryBound);
    out_ += " (--chase-memory)\n";
  }
  // The line that join writes already gives the outcome, from the same fullRow.
  void outcome(std::optional<std::size_t> /*fullRow*/) override {}
  void noSchemas() override { out_ += "  final table: no rows, as there is no schema\n"; }
  void unheldAttribute(Rank attribute) override {
    out_ += "  no schema holds ";
    out_ += attributes_[attribute];
    out_ += ", so no row gets the distinguished symbol there\n";
  }
  void closures() override {
    out_ +=
        "  no schema's closure holds every attribute; each row of this certificate agrees "
        "with the distinguished row exactly on its schema's closure\n";
  }
  // Introduces the certificate table that the walk sends next, and says how to read its rows.
  void stuckGrowth(std::size_t from) override {
    out_ += "  the growth from schema ";
    number(from + 1);
    out_ +=
        " through the schemas stops short of every attribute: in this certificate the "
        "schemas it holds share the row of what it reached, and any two rows agree on a set "
        "whose closure adds nothing\n";
  }
  void growth(std::size_t from, bool holdsAll) override {
    // The walk still sends a list of steps after this, but an empty one, which adds no text.
    // Otherwise the sentence ends in a colon and the step lines follow it.
    if (holdsAll) {
      out_ += "  schema ";
      number(from + 1);
      out_ += " holds every attribute\n";
      return;
    }
    out_ += "  from schema ";
    number(from + 1);
    out_ += ", each step merges its row with a schema's row:\n";
  }
  void table(std::size_t rows, std::size_t columns, bool final, bool shown) override {
    out_ += "  ";
    out_ += final ? "final table" : "certificate";
    // A table over the limit is reduced to its size, for example "final table: 30 rows, 8 columns,
    // too large to show", and no tableRow follows.
    if (!shown) {
      out_ += ": ";
      count(rows, "row", "rows");
      out_ += ", ";
      count(columns, "column", "columns");
      out_ += ", too large to show\n";
      return;
    }
    out_ += " (a distinguished, bK the symbol of row K) over: ";
    allNames();
    out_ += '\n';
  }
  void tableRow(std::size_t index, std::span<const std::uint32_t> row) override {
    out_ += "  row ";
    // Zero-based here, while counterexampleRow gets its row number ready to print.
    number(index + 1);
    out_ += ": ";
    // The empty quote leaves the cells bare, as in a,b2,a.
    appendJoinRow(row, "", out_);
    out_ += '\n';
  }
  void tableEnd(bool /*shown*/) override {}
  void joinEnd() override {}

  void verdict(bool preserved) override {
    // The blank line is added here because the join's pieces end without one.
    out_ += '\n';
    out_ += preserved ? "fuggosegorzo\n" : "nem fuggosegorzo\n";
  }

 private:
  // "dependency K: X->Y" and "lemma K: X->Y".
  void heading(std::string_view what, std::size_t index, std::span<const Rank> lhs,
               std::span<const Rank> rhs) {
    out_ += what;
    number(index + 1);
    out_ += ": ";
    names(lhs);
    out_ += "->";
    names(rhs);
    out_ += '\n';
  }
  // A set holds ranks, which index attributes_; the names are written unescaped.
  void names(std::span<const Rank> set) {
    appendJoinedText(
        set.size(), [&](std::size_t i) { return attributes_[set[i]]; }, out_);
  }
  void allNames() { appendNamesText(attributes_, out_); }
  void number(std::size_t value) { out_ += std::to_string(value); }
  // Only 1 takes the singular, so 0 reads "0 schemas".
  void count(std::size_t value, std::string_view one, std::string_view many) {
    number(value);
    out_ += ' ';
    out_ += value == 1 ? one : many;
  }
  void bytes(std::size_t value) {
    // Whole megabytes are shortened and other values stay exact instead of being rounded: 2097152
    // gives "2 MB", 1500000 gives "1500000 bytes".
    if (value % kMegabyte == 0) {
      number(value / kMegabyte);
      out_ += " MB";
    } else {
      count(value, "byte", "bytes");
    }
  }
  void blankAfter(std::size_t count) {
    if (count != 0) out_ += '\n';
  }

  // Both are references into the caller's data and must outlive the sink.
  const std::vector<std::string_view>& attributes_;
  std::string& out_;
};

}  // namespace

void appendExplanationText(Explainer& explainer, std::string& out,
                           const std::function<void()>& itemDone) {
  TextSink sink(explainer.attributes(), out);
  walkExplanation(explainer, sink, itemDone);
}

}  // namespace fdp
