// fdexplain --json, written piece by piece as the explainer decides each one.
#include "app/explanation_json.h"

#include <nlohmann/json.hpp>

#include "app/explanation_limits.h"

namespace fdp {
namespace {

using Json = nlohmann::ordered_json;

// Invalid UTF-8 would make the library throw while writing; it writes U+FFFD instead.
std::string dumped(const Json& value) {
  // An indent of -1 puts each value on a single line; the line breaks between values come from
  // JsonWriter. The false leaves non-ASCII characters as they are instead of escaping them.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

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
    case JoinMethod::kChase:
      return "chase";
    case JoinMethod::kOverBound:
      return "memory_bound";
  }
  return "";
}

// Writes the outer object by hand and uses the JSON library only for the values inside it, so the
// whole document never exists as one Json tree. `itemDone` runs after each piece is appended, when
// `out` ends in complete items. The writer holds references only, so the explainer, the string and
// the callback must outlive it.
class JsonWriter {
 public:
  JsonWriter(Explainer& explainer, std::string& out, const std::function<void()>& itemDone)
      : e_(explainer), out_(out), itemDone_(itemDone) {}

  void write();

 private:
  void done() {
    // An empty std::function would throw when called, so the callback may be left out.
    if (itemDone_) itemDone_();
  }
  Json names(const IndexSet& set) const {
    Json list = Json::array();
    for (AttributeIndex a : set) list.push_back(e_.attributes()[a]);
    return list;
  }
  // The key is written without escaping and so has to be plain text. `last` drops the comma, which
  // JSON does not allow after the final member.
  void member(std::string_view key, const Json& value, bool last = false) {
    out_ += "  \"";
    out_ += key;
    out_ += "\": ";
    out_ += dumped(value);
    out_ += last ? "\n" : ",\n";
    done();
  }
  // item(i) is evaluated right before it is written, so only one element's Json is held at a time.
  // The closing bracket is always followed by a comma, so another member has to come after a list;
  // an empty one is written as [] on its own line.
  template <typename Item>
  void list(std::string_view key, std::size_t size, Item item) {
    out_ += "  \"";
    out_ += key;
    out_ += "\": [";
    for (std::size_t i = 0; i < size; ++i) {
      out_ += i == 0 ? "\n    " : ",\n    ";
      out_ += dumped(item(i));
      done();
    }
    out_ += size == 0 ? "],\n" : "\n  ],\n";
  }
  Json steps(const std::vector<DerivationStep>& list) const;
  Json dependency(std::size_t index);
  Json join();

  Explainer& e_;
  std::string& out_;
  const std::function<void()>& itemDone_;
};

void JsonWriter::write() {
  out_ += "{\n";
  member("summary", Json{{"schemas", e_.schemaCount()},
                         {"attributes", e_.attributes().size()},
                         {"dependencies", e_.dependencyCount()}});
  // The names share one line and count as one item for the callback, unlike the elements written
  // by list().
  out_ += "  \"attributes\": [";
  for (std::size_t a = 0; a < e_.attributes().size(); ++a) {
    if (a != 0) out_ += ',';
    out_ += dumped(Json(e_.attributes()[a]));
  }
  out_ += "],\n";
  done();
  // Replacement characters can make two different names look alike, so each name that is not valid
  // UTF-8 is also given as hex. Byte 0xc3 becomes "c3": 0xc3 >> 4 is 12, the digit c, and 0xc3 &
  // 15 is 3.
  Json undecodable = Json::array();
  for (std::string_view name : e_.attributes()) {
    if (isValidUtf8(name)) continue;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : name) {
      hex += kHex[byte >> 4];
      hex += kHex[byte & 15];
    }
    undecodable.push_back(Json{{"shown_as", name}, {"hex", hex}});
  }
  member("undecodable_names", undecodable);
  list("schemas", e_.schemaCount(), [this](std::size_t s) { return names(e_.schema(s)); });
  list("dependencies", e_.dependencyCount(), [this](std::size_t d) { return dependency(d); });
  member("unheld_attributes", names(e_.unheld()));
  member("lossless_join", join());
  member("preserved", e_.preserved());
  member("verdict", e_.preserved() ? "fuggosegorzo" : "nem fuggosegorzo", true);
  out_ += "}\n";
  done();
}

Json JsonWriter::steps(const std::vector<DerivationStep>& list) const {
  Json out = Json::array();
  for (const DerivationStep& step : list) {
    // A step rests either on a cited dependency or on a schema, and the key says which. Both
    // numbers start at 1 in the output, 0 in the explainer.
    Json item =
        step.cited ? Json{{"dependency", *step.cited + 1}} : Json{{"schema", step.schema + 1}};
    item["from"] = names(step.from);
    item["derives"] = names(step.gained);
    out.push_back(std::move(item));
  }
  return out;
}

Json JsonWriter::dependency(std::size_t index) {
  const DependencyExplanation d = e_.dependency(index);
  Json item{{"number", index + 1},
            {"lhs", names(d.lhs)},
            {"rhs", names(d.rhs)},
            {"preserved", d.preserved},
            {"certificate", certificateName(d.certificate)}};
  // Each certificate brings its own members, so a reader has to look at "certificate" before
  // expecting "schema", "steps" or "counterexample".
  switch (d.certificate) {
    case Certificate::kTrivial:
      break;
    case Certificate::kInsideSchema:
      item["schema"] = d.schema + 1;
      break;
    case Certificate::kDerived:
      item["steps"] = steps(d.steps);
      break;
    case Certificate::kLost: {
      item["derivable"] = names(d.derivable);
      item["unreachable"] = names(d.unreachable);
      const std::size_t all = e_.attributes().size();
      // Row 1 is 0 everywhere; row 2 is 0 on the derivable names and 1 on the others.
      Json counterexample{{"differing", all - d.derivable.size()}};
      if (all <= kShownTableSize) {
        Json second = Json::array();
        // Walks the derivable indexes alongside the columns, which needs them in ascending order.
        // With 4 attributes and derivable {0, 2} the second row is 0,1,0,1 and "differing" is 4 -
        // 2 = 2.
        std::size_t next = 0;
        for (std::size_t a = 0; a < all; ++a) {
          const bool agrees = next < d.derivable.size() && d.derivable[next] == a;
          if (agrees) ++next;
          second.push_back(agrees ? 0 : 1);
        }
        // The braces make an array of the two rows; the library builds an object only from pairs
        // that begin with a string, and these begin with numbers.
        counterexample["rows"] = Json{Json(std::vector<int>(all, 0)), std::move(second)};
      }
      item["counterexample"] = std::move(counterexample);
      break;
    }
  }
  return item;
}

Json JsonWriter::join() {
  const JoinExplanation& join = e_.join();
  const JoinTest& j = join.test;
  Json out{{"universe", "attributes named in schemas or dependencies"},
           {"rows", j.rows},
           {"columns", j.columns},
           {"decided", j.decided},
           {"method", methodName(j.method)}};
  // Cell count and memory bound are given for the chase alone, also when it went over the bound
  // and decided nothing.
  const bool chased = j.method == JoinMethod::kChase || j.method == JoinMethod::kOverBound;
  if (chased) {
    out["cells"] = j.cells;
    out["memory_bound_bytes"] = j.memoryBound;
  }
  // Undecided: "lossless" stays out, so no script can read a guess as an answer.
  if (!j.decided) return out;
  out["lossless"] = j.lossless;
  if (j.lossless) {
    out["row"] = j.row + 1;
    if (j.method == JoinMethod::kGrowth) out["steps"] = steps(join.steps);
    return out;
  }
  if (j.method == JoinMethod::kUnheld) out["unheld"] = e_.attributes()[join.unheld];
  // Only these two methods have a final table to show, and it is left out when either side exceeds
  // kShownTableSize. The other members still tell the result.
  const bool tabled = j.method == JoinMethod::kClosures || j.method == JoinMethod::kChase;
  if (!tabled || j.rows > kShownTableSize || j.columns > kShownTableSize) return out;
  Json table = Json::array();
  for (std::size_t r = 0; r < j.rows; ++r) {
    Json line = Json::array();
    for (std::uint32_t symbol : e_.joinRow(r)) {
      // Symbol 0 is the distinguished one: a row of symbols 0, 0, 3 is written as "a", "a", "b3".
      std::string text = symbol == 0 ? "a" : "b";
      if (symbol != 0) text += std::to_string(symbol);
      line.push_back(std::move(text));
    }
    table.push_back(std::move(line));
  }
  out["table"] = std::move(table);
  return out;
}

}  // namespace

// Decodes each sequence and checks the code point it yields. For 0xc3 0xa9 the lead leaves 3, and
// (3 << 6) | 0x29 is 0xe9, at least 0x80, so it passes; 0xc0 0x80 yields 0 and is refused as
// overlong. Empty text is valid.
bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t low = 0;  // the least code point of that length, to refuse overlong forms
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xe0) == 0xc0) {
      length = 2, low = 0x80, code = lead & 0x1fu;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3, low = 0x800, code = lead & 0x0fu;
    } else if ((lead & 0xf8) == 0xf0) {
      length = 4, low = 0x10000, code = lead & 0x07u;
    } else {
      // Either a continuation byte where a lead byte belongs, or a lead of 0xf8 and above, which
      // no UTF-8 sequence has.
      return false;
    }
    // Must come before the loop, which reads up to text[i + length - 1]. As i is below the size,
    // the subtraction cannot wrap.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if ((byte & 0xc0) != 0x80) return false;
      code = (code << 6) | (byte & 0x3fu);
    }
    // Besides overlong forms this refuses surrogates and values past the end of Unicode, which the
    // bit patterns alone would let through.
    if (code < low || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

void appendExplanationJson(Explainer& explainer, std::string& out,
                           const std::function<void()>& itemDone) {
  JsonWriter(explainer, out, itemDone).write();
}

}  // namespace fdp
