// fdexplain's text, written piece by piece as the explainer decides each one.
#include "app/fdexplain/explanation_text.h"

#include <span>
#include <string_view>

#include "app/common/report_text.h"
#include "app/fdexplain/certificate_cells.h"
#include "app/fdexplain/explanation_limits.h"

namespace fdp {
namespace {

constexpr std::string_view kUniverse = "attributes named in schemas or dependencies";

// Holds references, so the explainer, out and itemDone must outlive it; appendExplanationText uses
// it as a temporary. write() fixes the order of the sections and calls done() after each piece,
// while the other methods append text and report no progress.
class TextWriter {
 public:
  TextWriter(Explainer& explainer, std::string& out, const std::function<void()>& itemDone)
      : e_(explainer), out_(out), itemDone_(itemDone) {}

  void write();

 private:
  void done() {
    if (itemDone_) itemDone_();
  }
  void names(std::span<const Rank> set) {
    const std::vector<std::string_view>& all = e_.attributes();
    appendJoinedText(
        set.size(), [&](std::size_t i) { return all[set[i]]; }, out_);
  }
  void allNames() { appendNamesText(e_.attributes(), out_); }
  void number(std::size_t value) { out_ += std::to_string(value); }
  // The singular is for exactly 1, so zero takes the plural: "0 schemas", "1 schema", "2 schemas".
  void count(std::size_t value, std::string_view one, std::string_view many) {
    number(value);
    out_ += ' ';
    out_ += value == 1 ? one : many;
  }
  void bytes(std::size_t value) {
    // Whole megabytes are shortened and other sizes stay exact: 2097152 prints as "2 MB", 2097153
    // as "2097153 bytes". Zero also divides evenly and prints as "0 MB".
    if (value % kMegabyte == 0) {
      number(value / kMegabyte);
      out_ += " MB";
    } else {
      count(value, "byte", "bytes");
    }
  }
  void steps(const std::vector<DerivationStep>& list);
  void dependency(std::size_t index);
  void counterexample(const DependencyExplanation& d);
  void join();
  void chaseCost(const JoinTest& j);
  void table(std::string_view title, const JoinTest& j);

  Explainer& e_;
  std::string& out_;
  const std::function<void()>& itemDone_;
};

void TextWriter::write() {
  count(e_.schemaCount(), "schema", "schemas");
  out_ += ", ";
  count(e_.attributes().size(), "attribute", "attributes");
  out_ += ", ";
  count(e_.dependencyCount(), "dependency", "dependencies");
  out_ += "\n\n";
  done();
  for (std::size_t s = 0; s < e_.schemaCount(); ++s) {
    out_ += "schema ";
    number(s + 1);
    out_ += ": ";
    names(e_.schema(s));
    out_ += '\n';
    done();
  }
  // This blank line closes the schema block. Without the test, an input with no schemas would get
  // two blank lines after the summary.
  if (e_.schemaCount() != 0) out_ += '\n';
  for (std::size_t d = 0; d < e_.dependencyCount(); ++d) {
    dependency(d);
    done();
  }
  if (e_.dependencyCount() != 0) out_ += '\n';
  out_ += "named by a dependency but held by no schema: ";
  const RankSet unheld = e_.unheld();
  if (unheld.empty()) {
    out_ += "none";
  } else {
    names(unheld);
  }
  out_ += "\n\n";
  done();
  join();
  out_ += '\n';
  out_ += e_.preserved() ? "fuggosegorzo\n" : "nem fuggosegorzo\n";
  done();
}

void TextWriter::steps(const std::vector<DerivationStep>& list) {
  for (const DerivationStep& step : list) {
    // cited is set when the step applies a listed dependency; otherwise the step goes through a
    // schema, and schema is read instead. Both are zero-based, so a cited value of 2 prints as
    // "dependency 3".
    if (step.cited) {
      out_ += "  as dependency ";
      number(*step.cited + 1);
    } else {
      out_ += "  schema ";
      number(step.schema + 1);
    }
    out_ += ": from {";
    names(step.from);
    out_ += "} it derives {";
    names(step.gained);
    out_ += "}\n";
  }
}

// The heading line is the same for all certificates, and the certificate then decides the indented
// lines below it. Each case ends its last line before returning, so write() can start the next
// dependency at once.
void TextWriter::dependency(std::size_t index) {
  const DependencyExplanation& d = e_.dependency(index);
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
      steps(d.steps);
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

// Above 20 attributes the two rows are described in words, otherwise they are printed. The number
// of ones is a subtraction, so derivable must hold distinct attributes: 25 attributes with 10
// derivable leave 15.
void TextWriter::counterexample(const DependencyExplanation& d) {
  const std::size_t all = e_.attributes().size();
  if (all > kShownTableSize) {
    out_ += "  counterexample: row 1 is 0 on all ";
    number(all);
    out_ += " attributes; row 2 is 0 on the derivable ones and 1 on the other ";
    number(all - d.derivable.size());
    out_ += '\n';
    return;
  }
  // The list of names gives the column order for both rows. With names A,B,C and only A derivable,
  // row 1 is 0,0,0 and row 2 is 0,1,1.
  out_ += "  counterexample, two rows that agree exactly on the derivable names, over: ";
  allNames();
  out_ += "\n  row 1: ";
  appendCounterexampleRow(1, all, d.derivable, out_);
  out_ += "\n  row 2: ";
  appendCounterexampleRow(2, all, d.derivable, out_);
  out_ += '\n';
}

// Continues a line: the caller has written the indent, and the newline is written here.
void TextWriter::chaseCost(const JoinTest& j) {
  out_ += "the chase stored ";
  count(j.cells, "cell", "cells");
  out_ += " within its memory bound of ";
  bytes(j.memoryBound);
  out_ += " (--chase-memory)\n";
}

// Shown in full when both dimensions are at most 20. One larger dimension is enough to print just
// the sizes, so 3 rows by 21 columns is only described, and no row is requested from the
// explainer.
void TextWriter::table(std::string_view title, const JoinTest& j) {
  if (j.rows > kShownTableSize || j.columns > kShownTableSize) {
    out_ += "  ";
    out_ += title;
    out_ += ": ";
    count(j.rows, "row", "rows");
    out_ += ", ";
    count(j.columns, "column", "columns");
    out_ += ", too large to show\n";
    return;
  }
  out_ += "  ";
  out_ += title;
  out_ += " (a distinguished, bK the symbol of row K) over: ";
  allNames();
  out_ += '\n';
  for (std::size_t r = 0; r < j.rows; ++r) {
    out_ += "  row ";
    number(r + 1);
    out_ += ": ";
    appendJoinRow(e_.joinRow(r), "", out_);
    out_ += '\n';
  }
}

// Gives the verdict first, then the columns the chase covers, then the evidence, whose form
// depends on the method. The switch returns from each case, and write() adds the blank line that
// follows.
void TextWriter::join() {
  const JoinExplanation& join = e_.join();
  const JoinTest& j = join.test;
  out_ += "lossless join: ";
  // decided is tested before lossless, which is no answer while the test is undecided.
  if (!j.decided) {
    out_ += "not decided, the chase needs more than its memory bound of ";
    bytes(j.memoryBound);
    out_ += "; run again with a larger --chase-memory\n";
  } else if (j.lossless) {
    out_ += "lossless, row ";
    // Row and schema share one number because the table has one row per schema: a j.row of 1 reads
    // "row 2 (schema 2)".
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
  switch (j.method) {
    case JoinMethod::kNoSchemas:
      out_ += "  final table: no rows, as there is no schema\n";
      return;
    case JoinMethod::kUnheld:
      out_ += "  no schema holds ";
      out_ += e_.attributes()[join.unheld];
      out_ += ", so no row gets the distinguished symbol there\n";
      return;
    case JoinMethod::kClosures:
      out_ +=
          "  no schema's closure holds every attribute; each row of this certificate agrees "
          "with the distinguished row exactly on its schema's closure\n";
      table("certificate", j);
      return;
    case JoinMethod::kStuckGrowth:
      out_ += "  the growth from schema ";
      // j.row is the schema the growth began with here, not a fully distinguished row.
      number(j.row + 1);
      out_ +=
          " through the schemas stops short of every attribute: in this certificate the "
          "schemas it holds share the row of what it reached, and any two rows agree on a set "
          "whose closure adds nothing\n";
      table("certificate", j);
      return;
    case JoinMethod::kGrowth:
      // No steps means that the starting schema holds all the attributes by itself, so there is no
      // merge to list.
      if (join.steps.empty()) {
        out_ += "  schema ";
        number(j.row + 1);
        out_ += " holds every attribute\n";
        return;
      }
      out_ += "  from schema ";
      number(j.row + 1);
      out_ += ", each step merges its row with a schema's row:\n";
      steps(join.steps);
      return;
    case JoinMethod::kChase:
      out_ += "  ";
      chaseCost(j);
      // A lossless chase has already named its row in the verdict, so the table is added just for
      // a lossy one, where it is the evidence that no row is fully distinguished.
      if (!j.lossless) table("final table", j);
      return;
    case JoinMethod::kOverBound:
      out_ += "  the chase stopped after storing ";
      count(j.cells, "cell", "cells");
      out_ += '\n';
      return;
  }
}

}  // namespace

void appendExplanationText(Explainer& explainer, std::string& out,
                           const std::function<void()>& itemDone) {
  TextWriter(explainer, out, itemDone).write();
}

}  // namespace fdp
