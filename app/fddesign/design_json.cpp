#include "app/fddesign/design_json.h"

#include <cassert>
#include <nlohmann/json.hpp>

#include "app/common/json_text.h"
#include "app/fddesign/design_text.h"
#include "model/closure/dependency_closure.h"

namespace fdp {
namespace {

using Json = nlohmann::ordered_json;

Json names(const RankedRecord& input, std::span<const Rank> ranks) {
  Json list = Json::array();
  for (Rank r : ranks) list.push_back(std::string(input.names[r]));
  return list;
}

Json rules(const RankedRecord& input, const DependencyList& list) {
  Json out = Json::array();
  for (std::size_t d = 0; d < list.size(); ++d) {
    out.push_back(Json{{"lhs", names(input, list.lhs(d))}, {"rhs", names(input, list.rhs(d))}});
  }
  return out;
}

Json violation(const RankedRecord& input, const Violation& v) {
  static constexpr const char* kReasons[] = {"not_superkey", "not_prime", "part_of_key"};
  const Rank rhs[] = {v.rhs};
  Json out{{"form", normalFormName(v.form)},
           {"lhs", names(input, v.lhs)},
           {"rhs", names(input, rhs)},
           {"reason", kReasons[static_cast<int>(v.reason)]}};
  if (v.reason == ViolationReason::kPartOfKey) out["key"] = names(input, v.key);
  return out;
}

// A dependency of F by its number, counting from 1.
Json dependency(const RankedRecord& input, std::size_t d) {
  return Json{{"dependency", d + 1},
              {"lhs", names(input, input.dependencies.lhs(d))},
              {"rhs", names(input, input.dependencies.rhs(d))}};
}

// Every member of `body`, between the command and warnings first and the undecodable names
// last; one line per member.
void write(const JsonFrame& frame, const RankedRecord& input, Json body, std::string& out) {
  Json document{{"command", frame.command}};
  document["warnings"] = warningsJson(frame.warnings);
  for (auto& [key, value] : body.items()) document[key] = std::move(value);
  document["undecodable_names"] = undecodableNamesJson(input.names);
  out += "{\n";
  bool first = true;
  for (auto& [key, value] : document.items()) {
    out += first ? "  " : ",\n  ";
    first = false;
    out += Json(key).dump();
    out += ": ";
    const bool oneLineEach = value.is_array() && !value.empty() && !value.front().is_string() &&
                             !value.front().is_number();
    if (!oneLineEach) {
      out += dumped(value);
      continue;
    }
    // Lists of schemas, keys or dependencies: one line per item.
    for (std::size_t i = 0; i < value.size(); ++i) {
      out += i == 0 ? "[\n    " : ",\n    ";
      out += dumped(value[i]);
    }
    out += "\n  ]";
  }
  out += "\n}\n";
}

}  // namespace

void appendClosureJson(const JsonFrame& frame, const RankedRecord& input,
                       std::span<const std::string_view> start, const ClosureAnswer& answer,
                       std::string& out) {
  Json steps = Json::array();
  for (const ClosureAnswer::Step& step : answer.steps) {
    const DependencyList& f = input.dependencies;
    steps.push_back(Json{{"dependency", step.dependency + 1},
                         {"lhs", names(input, f.lhs(step.dependency))},
                         {"rhs", names(input, f.rhs(step.dependency))},
                         {"adds", names(input, step.adds)}});
  }
  Json from = Json::array(), closure = Json::array();
  for (std::string_view name : start) from.push_back(std::string(name));
  for (std::string_view name : answer.closure) closure.push_back(std::string(name));
  write(frame, input, Json{{"of", from}, {"closure", closure}, {"steps", steps}}, out);
}

void appendKeysJson(const JsonFrame& frame, const RankedRecord& input, const KeysAnswer& answer,
                    std::string& out) {
  const KeyList& keys = answer.keys;
  Json list = Json::array();
  for (const RankSet& key : keys.keys) list.push_back(names(input, key));
  Json body{{"attributes", input.names.size()},
            {"complete", keys.complete},
            {"keys", list},
            {"prime", names(input, keys.prime)},
            {"in_every_key", names(input, keys.inEvery)},
            {"in_no_key", names(input, keys.inNone)}};
  if (!keys.complete) {
    body["stopped_by"] = "work budget of " + std::to_string(answer.budget);
  }
  write(frame, input, std::move(body), out);
}

void appendCoverJson(const JsonFrame& frame, const RankedRecord& input, const Cover& cover,
                     std::string& out) {
  write(
      frame, input,
      Json{{"minimal", rules(input, cover.minimal)}, {"canonical", rules(input, cover.canonical)}},
      out);
}

void appendNormalFormsJson(const JsonFrame& frame, const RankedRecord& input,
                           std::span<const SchemaAnalysis> schemas, std::string& out) {
  Json list = Json::array();
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    const SchemaAnalysis& a = schemas[s];
    Json item{{"number", s + 1}, {"attributes", names(input, a.schema)}};
    item["normal_form"] = normalFormName(a.normalForm);
    item["decided"] = a.decided;
    if (!a.decided) item["undecided_because"] = formStopText(a);
    Json cover = nullptr;
    if (a.projection.decided) {
      cover = Json::array();
      const DependencyList& c = a.projection.cover;
      for (std::size_t d = 0; d < c.size(); ++d) {
        cover.push_back(Json{{"lhs", names(input, globalRanks(c.lhs(d), a.schema))},
                             {"rhs", names(input, globalRanks(c.rhs(d), a.schema))}});
      }
    }
    item["dependencies_inside"] = std::move(cover);
    if (!a.projection.decided)
      item["dependencies_inside_undecided_because"] = projectionStopText(a.projection);
    Json keys = Json::array();
    for (const RankSet& key : a.keys.keys) keys.push_back(names(input, key));
    item["keys"] = std::move(keys);
    item["keys_complete"] = a.keys.complete;
    Json violations = Json::array();
    for (const Violation& v : a.violations) violations.push_back(violation(input, v));
    item["violations"] = std::move(violations);
    list.push_back(std::move(item));
  }
  write(frame, input, Json{{"schemas", std::move(list)}}, out);
}

void appendSynthesisJson(const JsonFrame& frame, const RankedRecord& input,
                         const SynthesisAnswer& answer, std::string& out) {
  Json schemas = Json::array();
  for (const RankSet& schema : answer.synthesis.schemas) schemas.push_back(names(input, schema));
  Json body{{"schemas", std::move(schemas)},
            {"dependencies", rules(input, input.dependencies)},
            {"lost", [&] {
               Json lost = Json::array();
               for (std::size_t d : answer.lost) lost.push_back(dependency(input, d));
               return lost;
             }()}};
  if (answer.boyceCodd) {
    Json splits = Json::array();
    for (const SchemaSplit& split : answer.synthesis.splits) {
      splits.push_back(Json{
          {"schema", names(input, split.schema)},
          {"lhs", names(input, split.lhs)},
          {"rhs", names(input, split.rhs)},
          {"parts", Json::array({names(input, split.withRhs), names(input, split.withoutRhs)})}});
    }
    body["splits"] = std::move(splits);
  }
  write(frame, input, std::move(body), out);
}

void appendCheckJson(const JsonFrame& frame, const RankedRecord& input,
                     std::span<const RequirementAnswer> answers, std::string& out) {
  Json list = Json::array();
  for (const RequirementAnswer& a : answers) {
    assert(!a.reasons.empty() && "every answer says why");
    Json item{{"name", requirementName(a.requirement)},
              {"holds", a.holds ? Json(*a.holds) : Json(nullptr)},
              {"reason", a.reasons.front()},
              {"reasons", a.reasons}};
    switch (a.requirement) {
      case Requirement::kRelation:
        item["missing"] = names(input, a.missing);
        break;
      case Requirement::kPreserving: {
        Json lost = Json::array();
        for (std::size_t d : a.lost) lost.push_back(dependency(input, d));
        item["lost"] = std::move(lost);
        break;
      }
      case Requirement::kLossless:
        break;
      case Requirement::kSecond:
      case Requirement::kThird:
      case Requirement::kBoyceCodd: {
        Json failing = Json::array();
        for (const RequirementAnswer::FailingSchema& f : a.failing) {
          failing.push_back(Json{{"number", f.schema + 1},
                                 {"attributes", names(input, input.schemas[f.schema])},
                                 {"violation", violation(input, f.violation)}});
        }
        item["failing_schemas"] = std::move(failing);
        break;
      }
    }
    list.push_back(std::move(item));
  }
  bool all = true;
  for (const RequirementAnswer& a : answers) all = all && a.holds.value_or(false);
  write(frame, input, Json{{"requirements", std::move(list)}, {"all_hold", all}}, out);
}

void appendValidateJson(const JsonFrame& frame, const RankedRecord& input,
                        const ValidateAnswer& answer, std::string& out) {
  const auto strings = [](std::span<const std::string_view> values) {
    Json list = Json::array();
    for (std::string_view v : values) list.push_back(std::string(v));
    return list;
  };
  Json list = Json::array();
  bool all = true;
  for (std::size_t d = 0; d < answer.verdicts.size(); ++d) {
    const RuleVerdict& v = answer.verdicts[d];
    Json item = dependency(input, d);
    item["holds"] = v.holds;
    all = all && v.holds;
    if (!v.holds) {
      item["rows_involved"] = v.rowsInvolved;
      item["over"] = strings(answer.over[d]);
      item["rows"] =
          Json::array({Json{{"line", v.firstLine}, {"values", strings(v.firstValues)}},
                       Json{{"line", v.secondLine}, {"values", strings(v.secondValues)}}});
    }
    list.push_back(std::move(item));
  }
  write(frame, input,
        Json{{"rows", answer.rows},
             {"columns", answer.columns},
             {"empty_fields", answer.empty == EmptyFields::kEqual ? "equal" : "distinct"},
             {"dependencies", std::move(list)},
             {"all_hold", all}},
        out);
}

void appendDiscoverJson(const JsonFrame& frame, const RankedRecord& input,
                        const DiscoverAnswer& answer, std::string& out) {
  const Discovery& found = answer.found;
  Json list = Json::array();
  for (const FoundDependency& d : found.dependencies) {
    const Rank rhs[] = {d.rhs};
    list.push_back(Json{{"lhs", names(input, d.lhs)}, {"rhs", names(input, rhs)}});
  }
  RankSet complete;
  for (Rank r = 0; r < found.complete.size(); ++r) {
    if (found.complete[r] != 0) complete.push_back(r);
  }
  RankSet all(input.names.size());
  for (Rank r = 0; r < all.size(); ++r) all[r] = r;
  write(frame, input,
        Json{{"rows", answer.rows},
             {"columns", names(input, all)},
             {"empty_fields", answer.empty == EmptyFields::kEqual ? "equal" : "distinct"},
             {"decided", found.decided},
             {"complete_right_sides", names(input, complete)},
             {"dependencies", std::move(list)}},
        out);
}

}  // namespace fdp
