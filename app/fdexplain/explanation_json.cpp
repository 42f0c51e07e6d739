// fdexplain --json, written piece by piece as the explainer decides each one.
#include "app/fdexplain/explanation_json.h"

#include <nlohmann/json.hpp>

#include "app/common/json_text.h"
#include "app/common/report_text.h"
#include "app/fdexplain/certificate_cells.h"
#include "app/fdexplain/explanation_limits.h"

namespace fdp {
namespace {

using Json = nlohmann::ordered_json;

// "inside schema" keeps its blank: scripts already match on it.
std::string certificateName(Certificate certificate) {
  switch (certificate) {
    case Certificate::kTrivial:
      return "trivial";
    case Certificate::kInsideSchema:
      return "inside schema";
    case Certificate::kDerived:
      return "derived";
    case Certificate::kLost:
      return "lost";
  }
  return "";
}

// join() picks the members it adds by the same enum, so a new method needs a name here and a look
// there. Without a name it comes out as the empty string.
std::string methodName(JoinMethod method) {
  switch (method) {
    case JoinMethod::kNoSchemas:
      return "no_schemas";
    case JoinMethod::kUnheld:
      return "unheld_attribute";
    case JoinMethod::kClosures:
      return "closures";
    case JoinMethod::kGrowth:
      return "growth";
    case JoinMethod::kStuckGrowth:
      return "stuck_growth";
    case JoinMethod::kChase:
      return "chase";
    case JoinMethod::kOverBound:
      return "memory_bound";
  }
  return "";
}

// Writes the document straight into out_. The explainer, out and itemDone are held by reference
// and must outlive the writer, which appendExplanationJson ensures by using it as a temporary.
// write() has to fill escaped_ before anything calls nameList, and so before the schemas,
// dependency() and join().
class JsonWriter {
 public:
  JsonWriter(Explainer& explainer, std::string& out, const std::function<void()>& itemDone,
             std::span<const InputWarning> warnings)
      : e_(explainer), out_(out), itemDone_(itemDone), warnings_(warnings) {}

  void write();

 private:
  // Calling an empty std::function throws, and the default itemDone is empty, so it is tested
  // first.
  void done() {
    if (itemDone_) itemDone_();
  }
  // Each name is escaped once; dependencies and schemas are written from the escaped names, as
  // the library would write them, without building a document per line.
  void nameList(std::span<const Rank> set) {
    out_ += '[';
    appendJoinedText(
        set.size(), [&](std::size_t i) { return std::string_view(escaped_[set[i]]); }, out_);
    out_ += ']';
  }
  void number(std::size_t value) { out_ += std::to_string(value); }
  // For members on a line of their own at the top level. last leaves out the comma, which JSON
  // does not allow before the closing brace.
  void member(std::string_view key, const Json& value, bool last = false) {
    out_ += "  \"";
    out_ += key;
    out_ += "\": ";
    out_ += dumped(value);
    out_ += last ? "\n" : ",\n";
    done();
  }
  void writeSteps(const std::vector<DerivationStep>& list);
  void dependency(std::size_t index);
  void join();

  Explainer& e_;
  std::string& out_;
  const std::function<void()>& itemDone_;
  std::span<const InputWarning> warnings_;
  std::vector<std::string> escaped_;  // per attribute: its JSON string, quotes included
};

void JsonWriter::write() {
  out_ += "{\n";
  member("summary", Json{{"schemas", e_.schemaCount()},
                         {"attributes", e_.attributes().size()},
                         {"dependencies", e_.dependencyCount()}});
  out_ += "  \"warnings\": [";
  const Json warnings = warningsJson(warnings_);
  for (std::size_t w = 0; w < warnings.size(); ++w) {
    // The separator goes in front of the item, so no comma trails the last one. The schemas and
    // dependencies below are laid out the same way.
    out_ += w == 0 ? "\n    " : ",\n    ";
    out_ += dumped(warnings[w]);
    done();
  }
  // An empty list closes on the same line as [], a filled one on a new line.
  out_ += warnings_.empty() ? "],\n" : "\n  ],\n";
  escaped_.reserve(e_.attributes().size());
  for (std::string_view name : e_.attributes()) escaped_.push_back(dumped(Json(name)));
  out_ += "  \"attributes\": [";
  appendJoinedText(
      escaped_.size(), [&](std::size_t a) { return std::string_view(escaped_[a]); }, out_);
  out_ += "],\n";
  done();
  member("undecodable_names", undecodableNamesJson(e_.attributes()));
  out_ += "  \"schemas\": [";
  for (std::size_t i = 0; i < e_.schemaCount(); ++i) {
    out_ += i == 0 ? "\n    " : ",\n    ";
    nameList(e_.schema(i));
    done();
  }
  out_ += e_.schemaCount() == 0 ? "],\n" : "\n  ],\n";
  out_ += "  \"dependencies\": [";
  for (std::size_t i = 0; i < e_.dependencyCount(); ++i) {
    out_ += i == 0 ? "\n    " : ",\n    ";
    dependency(i);
    done();
  }
  out_ += e_.dependencyCount() == 0 ? "],\n" : "\n  ],\n";
  out_ += "  \"unheld_attributes\": ";
  nameList(e_.unheld());
  out_ += ",\n";
  join();
  member("preserved", e_.preserved());
  member("verdict", e_.preserved() ? "fuggosegorzo" : "nem fuggosegorzo", true);
  out_ += "}\n";
  done();
}

void JsonWriter::writeSteps(const std::vector<DerivationStep>& list) {
  out_ += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    const DerivationStep& step = list[i];
    out_ += i == 0 ? "{\"" : ",{\"";
    // The opening brace already carries the key's first quote, and the key tells which index
    // follows. Both indices are zero-based and written plus one, so a cited value of 0 gives
    // {"dependency":1.
    out_ += step.cited ? "dependency\":" : "schema\":";
    number((step.cited ? *step.cited : step.schema) + 1);
    out_ += ",\"from\":";
    nameList(step.from);
    out_ += ",\"derives\":";
    nameList(step.gained);
    out_ += '}';
  }
  out_ += ']';
}

// Writes one object without a newline; write() adds the separators and reports progress. The
// members shared by all certificates come first, then those the certificate needs; a trivial
// dependency adds none.
void JsonWriter::dependency(std::size_t index) {
  const DependencyExplanation& d = e_.dependency(index);
  out_ += "{\"number\":";
  number(index + 1);
  out_ += ",\"lhs\":";
  nameList(d.lhs);
  out_ += ",\"rhs\":";
  nameList(d.rhs);
  out_ += d.preserved ? ",\"preserved\":true" : ",\"preserved\":false";
  out_ += ",\"certificate\":\"";
  out_ += certificateName(d.certificate);
  out_ += '"';
  switch (d.certificate) {
    case Certificate::kTrivial:
      break;
    case Certificate::kInsideSchema:
      out_ += ",\"schema\":";
      number(d.schema + 1);
      break;
    case Certificate::kDerived:
      out_ += ",\"steps\":";
      writeSteps(d.steps);
      break;
    case Certificate::kLost: {
      out_ += ",\"derivable\":";
      nameList(d.derivable);
      out_ += ",\"unreachable\":";
      nameList(d.unreachable);
      // Row 1 is 0 everywhere; row 2 is 0 on the derivable names and 1 on the others.
      const std::size_t all = e_.attributes().size();
      // differing counts the attributes on which the two rows disagree: with 5 attributes and 2
      // derivable it is 3. It is written even when the rows are left out for size; 20 attributes
      // still show them, 21 do not.
      out_ += ",\"counterexample\":{\"differing\":";
      number(all - d.derivable.size());
      if (all <= kShownTableSize) {
        out_ += ",\"rows\":[[";
        appendCounterexampleRow(1, all, d.derivable, out_);
        out_ += "],[";
        appendCounterexampleRow(2, all, d.derivable, out_);
        out_ += "]]";
      }
      out_ += '}';
      break;
    }
  }
  out_ += '}';
}

// rows, columns, decided and method are written for any outcome; what follows them depends on the
// method and the result. Row indices are zero-based in the test and written plus one.
void JsonWriter::join() {
  const JoinExplanation& join = e_.join();
  const JoinTest& j = join.test;
  out_ += "  \"lossless_join\": {\"universe\":\"attributes named in schemas or dependencies\",";
  out_ += "\"rows\":";
  number(j.rows);
  out_ += ",\"columns\":";
  number(j.columns);
  out_ += j.decided ? ",\"decided\":true" : ",\"decided\":false";
  out_ += ",\"method\":\"";
  out_ += methodName(j.method);
  out_ += '"';
  // The cell count and the bound are written just for the two chase outcomes, finished and
  // stopped; the other methods leave both members out.
  if (j.method == JoinMethod::kChase || j.method == JoinMethod::kOverBound) {
    out_ += ",\"cells\":";
    number(j.cells);
    out_ += ",\"memory_bound_bytes\":";
    number(j.memoryBound);
  }
  // Undecided: "lossless" stays out, so no script can read a guess as an answer.
  if (j.decided) {
    out_ += j.lossless ? ",\"lossless\":true" : ",\"lossless\":false";
    if (j.lossless) {
      out_ += ",\"row\":";
      number(j.row + 1);
      if (j.method == JoinMethod::kGrowth) {
        out_ += ",\"steps\":";
        writeSteps(join.steps);
      }
    } else if (j.method == JoinMethod::kStuckGrowth) {
      // Here j.row is the schema the growth started from, not a distinguished row, hence the
      // different key.
      out_ += ",\"from\":";
      number(j.row + 1);
    } else if (j.method == JoinMethod::kUnheld) {
      out_ += ",\"unheld\":";
      // The escaped name already includes its quotes, so it is appended as it is.
      out_ += escaped_[join.unheld];
    }
    const bool tabled = j.method == JoinMethod::kClosures || j.method == JoinMethod::kStuckGrowth ||
                        j.method == JoinMethod::kChase;
    // A table is written for a lossy result of these three methods, and only if both dimensions
    // fit: 20 by 20 is shown, 21 rows by 3 columns is left out. The quote argument makes the cells
    // JSON strings such as "a" and "b2".
    if (!j.lossless && tabled && j.rows <= kShownTableSize && j.columns <= kShownTableSize) {
      out_ += ",\"table\":[";
      for (std::size_t r = 0; r < j.rows; ++r) {
        if (r != 0) out_ += ',';
        out_ += '[';
        appendJoinRow(e_.joinRow(r), "\"", out_);
        out_ += ']';
      }
      out_ += ']';
    }
  }
  // The comma is unconditional because write() puts preserved and verdict after this object.
  out_ += "},\n";
  done();
}

}  // namespace

void appendExplanationJson(Explainer& explainer, std::string& out,
                           const std::function<void()>& itemDone,
                           std::span<const InputWarning> warnings) {
  JsonWriter(explainer, out, itemDone, warnings).write();
}

}  // namespace fdp
