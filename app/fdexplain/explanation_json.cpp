// fdexplain --json: the walk's pieces as members of one document.
#include "app/fdexplain/explanation_json.h"

#include <array>
#include <nlohmann/json.hpp>

#include "app/common/json_text.h"
#include "app/common/report_text.h"
#include "app/fdexplain/certificate_cells.h"
#include "app/fdexplain/explanation_walk.h"

namespace fdp {
namespace {

using Json = nlohmann::ordered_json;

// By enumerator. "inside schema" keeps its blank: scripts already match on it.
constexpr std::array<std::string_view, 4> kCertificateNames = {"trivial", "inside schema",
                                                               "derived", "lost"};
// methodName indexes this array with the enumerator's value, so the names stand in the order of
// JoinMethod, and a new method needs its name at the same position.
constexpr std::array<std::string_view, 7> kMethodNames = {
    "no_schemas", "unheld_attribute", "closures", "growth", "stuck_growth",
    "chase",      "memory_bound"};

std::string_view certificateName(Certificate certificate) {
  return kCertificateNames[static_cast<std::size_t>(certificate)];
}
std::string_view methodName(JoinMethod method) {
  return kMethodNames[static_cast<std::size_t>(method)];
}

// Writes the document piece by piece. A piece may leave an object or a key open for the next one
// to complete, so the output is valid JSON only when the calls come in the walk's order. Members
// added to an open object bring their own leading comma.
class JsonSink final : public ExplanationSink {
 public:
  JsonSink(const std::vector<std::string_view>& attributes, std::string& out,
           const std::function<void()>& itemDone, std::span<const InputWarning> warnings)
      : attributes_(attributes), out_(out), itemDone_(itemDone), warnings_(warnings) {}

  // Must come first: it opens the document and also fills escaped_, which nameList and
  // unheldAttribute index later.
  void summary(std::size_t schemas, std::size_t attributes, std::size_t dependencies) override {
    out_ += "{\n";
    member("summary",
           Json{{"schemas", schemas}, {"attributes", attributes}, {"dependencies", dependencies}});
    out_ += "  \"warnings\": [";
    const Json warnings = warningsJson(warnings_);
    // The separator goes before each warning, and the callback runs after it, so a long list can
    // be written out line by line.
    for (std::size_t w = 0; w < warnings.size(); ++w) {
      out_ += w == 0 ? "\n    " : ",\n    ";
      out_ += dumped(warnings[w]);
      done();
    }
    out_ += warnings_.empty() ? "],\n" : "\n  ],\n";
    // Indexed by Rank, so the order has to stay that of attributes_.
    escaped_.reserve(attributes_.size());
    for (std::string_view name : attributes_) escaped_.push_back(dumped(Json(name)));
    out_ += "  \"attributes\": [";
    appendJoinedText(
        escaped_.size(), [&](std::size_t a) { return std::string_view(escaped_[a]); }, out_);
    out_ += "],\n";
    done();
    member("undecodable_names", undecodableNamesJson(attributes_));
  }
  void schemasBegin() override { out_ += "  \"schemas\": ["; }
  void schema(std::size_t index, std::span<const Rank> names) override {
    item(index);
    nameList(names);
  }
  void schemasEnd(std::size_t count) override { listEnd(count); }
  void dependenciesBegin() override { out_ += "  \"dependencies\": ["; }
  void dependenciesEnd(std::size_t count) override { listEnd(count); }

  // Leaves the item's object open after the certificate's name. The certificate's pieces append
  // their members to it and dependencyEnd closes it.
  void dependency(std::size_t index, const DependencyExplanation& d) override {
    numberedSides(index, d.lhs, d.rhs);
    out_ += d.preserved ? ",\"preserved\":true" : ",\"preserved\":false";
    out_ += ",\"certificate\":\"";
    out_ += certificateName(d.certificate);
    out_ += '"';
  }
  // Nothing to add, as the certificate's name already says it all.
  void trivial() override {}
  void insideSchema(std::size_t schema) override { numberMember(",\"schema\":", schema + 1); }
  // Writes the key alone; the array from stepsBegin to stepsEnd must follow directly as its value.
  void derived() override { out_ += ",\"steps\":"; }
  // With derivableOf set, the list holds just the names added to that dependency's set, so it gets
  // another key. An index of 2 gives "derivable_of":3 and the additions under "derivable_more"; a
  // reader has to unite the two sets.
  void lost(std::span<const Rank> derivable, std::optional<std::size_t> derivableOf,
            std::span<const Rank> unreachable) override {
    if (derivableOf) {
      numberMember(",\"derivable_of\":", *derivableOf + 1);
      nameMember(",\"derivable_more\":", derivable);
    } else {
      nameMember(",\"derivable\":", derivable);
    }
    nameMember(",\"unreachable\":", unreachable);
  }
  // The number of differing attributes is written even when the rows are left out, so the object
  // is never empty.
  void counterexample(std::size_t /*attributes*/, std::size_t differing, bool /*shown*/) override {
    out_ += ",\"counterexample\":{\"differing\":";
    number(differing);
  }
  void counterexampleRow(std::size_t row, std::size_t attributes,
                         std::span<const Rank> derivable) override {
    // Rows count from 1 here, and row 1 also opens the "rows" array, so it must come before row 2.
    out_ += row == 1 ? ",\"rows\":[[" : ",[";
    appendCounterexampleRow(row, attributes, derivable, out_);
    out_ += ']';
  }
  // `shown` must match what counterexample was told: with rows there is an array to close before
  // the object, without them just the object.
  void counterexampleEnd(bool shown) override { out_ += shown ? "]}" : "}"; }
  void dependencyEnd() override { out_ += '}'; }

  void lemmasBegin() override { out_ += "  \"lemmas\": ["; }
  void lemma(std::size_t index, const Lemma& lemma) override {
    numberedSides(index, lemma.lhs, lemma.rhs);
    out_ += ",\"steps\":";
  }
  void lemmaEnd() override { out_ += '}'; }
  void lemmasEnd(std::size_t count) override { listEnd(count); }

  void stepsBegin() override { out_ += '['; }
  void step(std::size_t index, const DerivationStep& step) override {
    out_ += index == 0 ? "{\"" : ",{\"";
    // An optional that is set wins over the schema, which is the fallback. The numbers are
    // one-based like the "number" members they refer to, so a cited index of 0 is written as 1.
    if (step.cited) {
      out_ += "dependency\":";
      number(*step.cited + 1);
    } else if (step.lemma) {
      out_ += "lemma\":";
      number(*step.lemma + 1);
    } else {
      out_ += "schema\":";
      number(step.schema + 1);
    }
    nameMember(",\"from\":", step.from);
    nameMember(",\"derives\":", step.gained);
    out_ += '}';
  }
  void stepsEnd() override { out_ += ']'; }

  void unheld(std::span<const Rank> names) override {
    out_ += "  \"unheld_attributes\": ";
    nameList(names);
    out_ += ",\n";
  }

  void join(const JoinTest& j) override {
    // Opens an object that stays open through the cost, the outcome and the method's certificate,
    // until joinEnd closes it.
    out_ += "  \"lossless_join\": {\"universe\":\"attributes named in schemas or dependencies\",";
    out_ += "\"rows\":";
    number(j.rows);
    numberMember(",\"columns\":", j.columns);
    out_ += j.decided() ? ",\"decided\":true" : ",\"decided\":false";
    out_ += ",\"method\":\"";
    out_ += methodName(j.method());
    out_ += '"';
  }
  void chaseCost(std::size_t cells, std::size_t memoryBound, bool /*decided*/) override {
    numberMember(",\"cells\":", cells);
    numberMember(",\"memory_bound_bytes\":", memoryBound);
  }
  // Undecided: "lossless" stays out, so no script can read a guess as an answer.
  void outcome(std::optional<std::size_t> fullRow) override {
    out_ += fullRow ? ",\"lossless\":true" : ",\"lossless\":false";
    // A lossy join has no row to name. The tests above ask whether a row is present, not for its
    // value, so row index 0 still gives "lossless":true,"row":1.
    if (!fullRow) return;
    numberMember(",\"row\":", *fullRow + 1);
  }
  void noSchemas() override {}
  void unheldAttribute(Rank attribute) override {
    out_ += ",\"unheld\":";
    // The escaped name already carries its quotes.
    out_ += escaped_[attribute];
  }
  void closures() override {}
  void stuckGrowth(std::size_t from) override { numberMember(",\"from\":", from + 1); }
  // The steps follow even when the starting schema holds everything; the value is then an empty
  // array.
  void growth(std::size_t /*from*/, bool /*holdsAll*/) override { out_ += ",\"steps\":"; }
  void table(std::size_t /*rows*/, std::size_t /*columns*/, bool /*final*/, bool shown) override {
    // The key is left out when the table is too large, so tableEnd must get the same `shown` or
    // the brackets will not match.
    if (shown) out_ += ",\"table\":[";
  }
  void tableRow(std::size_t index, std::span<const std::uint32_t> row) override {
    out_ += index == 0 ? "[" : ",[";
    // Cells such as bK are no JSON values by themselves, hence the quotes around them.
    appendJoinRow(row, "\"", out_);
    out_ += ']';
  }
  void tableEnd(bool shown) override {
    if (shown) out_ += ']';
  }
  void joinEnd() override { out_ += "},\n"; }

  void verdict(bool preserved) override {
    member("preserved", preserved);
    // The last member, so it ends without a comma before the closing brace.
    member("verdict", preserved ? "fuggosegorzo" : "nem fuggosegorzo", true);
    out_ += "}\n";
  }

 private:
  void done() {
    // The callback is optional, and calling an empty std::function would throw.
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
  // `key` is the member's key with its comma, quotes and colon.
  void nameMember(std::string_view key, std::span<const Rank> set) {
    out_ += key;
    nameList(set);
  }
  void numberMember(std::string_view key, std::size_t value) {
    out_ += key;
    number(value);
  }
  // Writes a top-level member on its own line. The key goes out unescaped, so it must need no
  // escaping; the value is encoded by the library.
  void member(std::string_view key, const Json& value, bool last = false) {
    out_ += "  \"";
    out_ += key;
    out_ += "\": ";
    out_ += dumped(value);
    out_ += last ? "\n" : ",\n";
    done();
  }
  // A dependency's or a lemma's item up to its sides.
  void numberedSides(std::size_t index, std::span<const Rank> lhs, std::span<const Rank> rhs) {
    item(index);
    out_ += "{\"number\":";
    number(index + 1);
    nameMember(",\"lhs\":", lhs);
    nameMember(",\"rhs\":", rhs);
  }
  // The separator precedes the item, so no item needs to know whether another follows. Indexes
  // must start at 0 in each list, or a comma would come first.
  void item(std::size_t index) { out_ += index == 0 ? "\n    " : ",\n    "; }
  // Closes what item laid out: an empty list stays on one line as [], otherwise the bracket gets
  // its own line.
  void listEnd(std::size_t count) { out_ += count == 0 ? "],\n" : "\n  ],\n"; }

  // The references are kept, not copied, so the names, the buffer and the callback must outlive
  // the sink.
  const std::vector<std::string_view>& attributes_;
  std::string& out_;
  const std::function<void()>& itemDone_;
  std::span<const InputWarning> warnings_;
  std::vector<std::string> escaped_;  // per attribute: its JSON string, quotes included
};

}  // namespace

// The callback goes to both the sink and the walk: the sink calls it within the summary and the
// verdict, the walk after each piece. It can therefore run twice with nothing appended in between,
// as after the summary, and it can run while the document is still incomplete.
void appendExplanationJson(Explainer& explainer, std::string& out,
                           const std::function<void()>& itemDone,
                           std::span<const InputWarning> warnings) {
  JsonSink sink(explainer.attributes(), out, itemDone, warnings);
  walkExplanation(explainer, sink, itemDone);
}

}  // namespace fdp
