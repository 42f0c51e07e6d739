/*
 * Turns fddesign's answers into JSON text appended to the caller's string. Each public function
 * builds a `body` object and hands it to write(), which adds the members that frame the document
 * and lays out the lines. Attributes travel as ranks until names() looks them up in a
 * RankedRecord, so ranks have to go with the record they were made for. The JSON type keeps
 * members in insertion order, so the order of the assignments is the order of the output.
 * Dependencies, schemas and splits are indexed from 0 in the answers and numbered from 1 in the
 * document.
 */
#include "app/fddesign/design_json.h"

#include <algorithm>
#include <cassert>
#include <nlohmann/json.hpp>

#include "app/common/json_text.h"
#include "app/fddesign/design_text.h"
#include "model/closure/dependency_closure.h"
#include "model/design/design_checks.h"

namespace fdp {
namespace {

using Json = nlohmann::ordered_json;

// Looks each rank up in input.names, keeping the order of the span; a rank at or beyond
// names.size() would read out of bounds. Starting from Json::array() makes an empty set come out
// as [] and not as null.
Json names(const RankedRecord& input, std::span<const Rank> ranks) {
  Json list = Json::array();
  for (Rank r : ranks) list.push_back(std::string(input.names[r]));
  return list;
}

// Item d of the array is dependency d of the list, so a reader can match a dependency's number n
// to the n-th item here.
Json rules(const RankedRecord& input, const DependencyList& list) {
  Json out = Json::array();
  for (std::size_t d = 0; d < list.size(); ++d) {
    out.push_back(Json{{"lhs", names(input, list.lhs(d))}, {"rhs", names(input, list.rhs(d))}});
  }
  return out;
}

Json violation(const RankedRecord& input, const Violation& v) {
  // Indexed by the numeric value of ViolationReason, so the strings have to stay in the
  // enumerators' order, and a new enumerator needs its string here or the lookup reads past the
  // end.
  static constexpr const char* kReasons[] = {"not_superkey", "not_prime", "part_of_key"};
  // names() takes a span of ranks, so the single right-hand rank is wrapped in a one-element
  // array. "rhs" thereby stays a list, as it is for dependencies with several names on the right.
  const Rank rhs[] = {v.rhs};
  Json out{{"form", normalFormName(v.form)},
           {"lhs", names(input, v.lhs)},
           {"rhs", names(input, rhs)},
           {"reason", kReasons[static_cast<int>(v.reason)]}};
  // v.key is written only for this reason; for the other two the member is left out instead of
  // being written empty.
  if (v.reason == ViolationReason::kPartOfKey) out["key"] = names(input, v.key);
  return out;
}

// Counterpart of names() for values that are already text and need no lookup by rank.
Json strings(std::span<const std::string_view> values) {
  Json list = Json::array();
  for (std::string_view v : values) list.push_back(std::string(v));
  return list;
}

// {"step": STEP, "lhs", "rhs"}, or without "step" when it is null.
Json simpleRule(const RankedRecord& input, const CoverSteps::Rule& rule,
                const char* step = nullptr) {
  const Rank rhs[] = {rule.rhs};
  Json item = Json::object();
  // The step goes in first so that it leads the object; assigning it after "lhs" and "rhs" would
  // print it last.
  if (step != nullptr) item["step"] = step;
  item["lhs"] = names(input, rule.lhs);
  item["rhs"] = names(input, rhs);
  return item;
}

// A part cited by the split that made it: {"split": K, "part": "first" or "rest", "size"}.
Json citedPart(std::size_t split, bool rest, std::size_t size) {
  // `split` is the 0-based index and is raised by one here, to match the "split" number that
  // appendSplit() writes. Index 0 with rest and size 3 gives {"split": 1, "part": "rest", "size":
  // 3}.
  return Json{{"split", split + 1}, {"part", rest ? "rest" : "first"}, {"size", size}};
}

// The split as its text line has it: its number where a later one cites it, and the schema and
// rest cited where the line cites them.
void appendSplit(const RankedRecord& input, const SplitLines& lines, const RankSet* closure,
                 Json& out) {
  const SchemaSplit& split = lines.split();
  const SplitReplay& replay = lines.replay();
  // The number is the same index + 1 that citedPart() writes, so a citation elsewhere in the list
  // leads back to this object.
  if (lines.numbered()) out["split"] = lines.index() + 1;
  // Either the schema's names in full or a citation of the parent split's part, as SplitLines
  // decides. "schema" is therefore an array in the first case and an object in the second, and a
  // consumer has to accept both.
  out["schema"] = lines.listsSchema() ? names(input, replay.schema())
                                      : citedPart(split.parent, split.ofRest, split.size);
  out["lhs"] = names(input, split.lhs);
  out["rhs"] = names(input, split.rhs);
  // Null when the caller lists the splits without their working; the member is then absent.
  if (closure != nullptr) out["closure"] = names(input, *closure);
  // Json::array() is spelled out because a plain braced list of pairs that each begin with a
  // string is read as an object. Parts ["A","B"] and ["A","C"] would otherwise turn into members
  // named "A". A rest that isn't listed is cited by this split's own number, with its size.
  out["parts"] =
      Json::array({names(input, firstPart(split)),
                   lines.listsRest() ? names(input, replay.rest())
                                     : citedPart(lines.index(), true, replay.rest().size())});
}

// Needs answer.steps to be set; appendCoverJson() checks that before calling. The list runs in
// working order: one "start" item with the split dependencies, then the dropped names, then the
// removed dependencies.
Json coverSteps(const RankedRecord& input, const CoverAnswer& answer) {
  const CoverSteps& steps = *answer.steps;
  Json list = Json::array();
  Json start = Json::array();
  for (const CoverSteps::Rule& rule : steps.split) start.push_back(simpleRule(input, rule));
  list.push_back(Json{{"step", "start"}, {"dependencies", std::move(start)}});
  // dropClosures runs parallel to steps.drops, as removeClosures does to steps.removed below:
  // entry i is the closure that goes with step i. Reordering or filtering one without the other
  // would attach closures to the wrong steps.
  for (std::size_t i = 0; i < steps.drops.size(); ++i) {
    const CoverSteps::Drop& drop = steps.drops[i];
    const Rank name[] = {drop.dropped};
    Json item = simpleRule(input, drop.rule, "drop");
    // names() returns a one-item array here; front() takes the string out, so "name" is a plain
    // string and not a list.
    item["name"] = names(input, name).front();
    item["closure"] = names(input, answer.dropClosures[i]);
    list.push_back(std::move(item));
  }
  for (std::size_t i = 0; i < steps.removed.size(); ++i) {
    Json item = simpleRule(input, steps.removed[i], "remove");
    item["closure"] = names(input, answer.removeClosures[i]);
    list.push_back(std::move(item));
  }
  return list;
}

// Used for both synthesis methods, whose lists of schemas dropped for lying inside another have
// the same form.
Json containedSteps(const RankedRecord& input, std::span<const ContainedSchema> dropped) {
  Json list = Json::array();
  for (const ContainedSchema& d : dropped) {
    list.push_back(Json{{"step", "drop"},
                        {"schema", names(input, d.schema)},
                        {"inside", names(input, d.container)}});
  }
  return list;
}

// Writes the working of whichever method ran. Third normal form is tried first and returns early;
// past that point boyceCoddSteps is dereferenced unchecked, so the caller has to make sure that
// one of the two is set.
Json synthesisSteps(const RankedRecord& input, const SynthesisAnswer& answer) {
  Json list = Json::array();
  // Adds the items one by one, so that they join the list of steps at the same level; pushing
  // `more` itself would nest an array inside it. Taking it by value lets the items be moved out.
  const auto append = [&list](Json more) {
    for (Json& item : more) list.push_back(std::move(item));
  };
  if (const std::optional<ThirdNormalFormSteps>& third = answer.thirdSteps) {
    list.push_back(Json{{"step", "cover"}, {"dependencies", rules(input, third->canonical)}});
    // groups runs parallel to the canonical cover: groups[d] is the schema made from dependency d.
    // This lists the schemas before any are dropped, so a cover of four dependencies gives four
    // "schema" items even if fewer schemas remain in the end.
    for (std::size_t d = 0; d < third->canonical.size(); ++d) {
      list.push_back(Json{{"step", "schema"},
                          {"schema", names(input, third->groups[d])},
                          {"lhs", names(input, third->canonical.lhs(d))},
                          {"rhs", names(input, third->canonical.rhs(d))}});
    }
    append(containedSteps(input, third->dropped));
    // keyHolder is an index into the final schemas, set when one of them already holds a key.
    // Without it the key was added as a schema of its own, so "schema" comes from addedKey and
    // "added" is true.
    const bool held = third->keyHolder.has_value();
    const RankSet& key = held ? answer.synthesis.schemas[*third->keyHolder] : third->addedKey;
    list.push_back(Json{{"step", "key"}, {"schema", names(input, key)}, {"added", !held}});
    return list;
  }
  const BoyceCoddSteps& bcnf = *answer.boyceCoddSteps;
  Json start = Json::array();
  for (const RankSet& schema : bcnf.start) start.push_back(names(input, schema));
  Json first{{"step", "start"},
             {"from", answer.synthesis.fromThirdNormalForm ? "3nf" : "relation"},
             {"schemas", std::move(start)},
             {"tried_relation", bcnf.triedU}};
  // The extra members depend on how far the attempt from the whole relation got:
  // "relation_decided" appears only if it was tried, and the two comparisons only if it was
  // decided. Both give lost dependencies and schema counts, so the two starting points can be
  // weighed against each other.
  if (bcnf.triedU) first["relation_decided"] = bcnf.uDecided;
  if (bcnf.uDecided) {
    first["from_3nf"] = Json{{"lost", bcnf.lostFromThird}, {"schemas", bcnf.schemasFromThird}};
    first["from_relation"] = Json{{"lost", bcnf.lostFromU}, {"schemas", bcnf.schemasFromU}};
  }
  list.push_back(std::move(first));
  // SplitLines moves to the next split on each next() and reports its position through index(), so
  // next() has to succeed before anything is read from it. The same index picks the closure
  // belonging to that split.
  SplitLines lines(input, answer.synthesis.splits);
  while (lines.next()) {
    Json step{{"step", "split"}};
    appendSplit(input, lines, &answer.splitClosures[lines.index()], step);
    list.push_back(std::move(step));
  }
  append(containedSteps(input, bcnf.dropped));
  return list;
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
  // Members print in the order they are first assigned, so the command and warnings have to be set
  // before the body is merged in.
  Json document{{"command", frame.command}};
  document["warnings"] = warningsJson(frame.warnings);
  if (frame.fromSql != nullptr) {
    document["tables"] = frame.fromSql->tables;
    Json foreignKeys = Json::array();
    for (const SqlForeignKey& key : frame.fromSql->foreignKeys) {
      foreignKeys.push_back(Json{{"table", key.table},
                                 {"columns", key.columns},
                                 {"references", key.references},
                                 {"referenced_columns", key.referencedColumns}});
    }
    document["foreign_keys"] = std::move(foreignKeys);
  }
  // A body member whose name is already in the document would replace that value in its old place,
  // so bodies must not reuse the frame's member names.
  for (auto& [key, value] : body.items()) document[key] = std::move(value);
  // Set after the merge so that it comes last. It is taken from input.names, so the record passed
  // here decides which names are checked.
  document["undecodable_names"] = undecodableNamesJson(input.names);
  out += "{\n";
  bool first = true;
  for (auto& [key, value] : document.items()) {
    out += first ? "  " : ",\n  ";
    first = false;
    // Keys come from string literals in this code, so a plain dump is enough; values can hold
    // names with arbitrary bytes and go through dumped().
    out += Json(key).dump();
    out += ": ";
    // An array is spread over lines only if its first item is neither a string nor a number:
    // "prime": ["A", "B"] stays on one line, while "keys": [["A"], ["B"]] gets a line for each
    // key. The empty() test has to come before front(), which isn't allowed on an empty array.
    // Only the first item is examined, so arrays are expected to hold items of one kind.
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

// The start and the closure arrive as names, while the steps refer to input.dependencies by index.
// Those indices pick the sides to print and, raised by one, give the number, so they have to be
// positions in this same record.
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
  // "stopped_by" appears only beside "complete": false, so its presence alone tells a reader that
  // the search for keys ended at the budget.
  if (!keys.complete) {
    body["stopped_by"] = "work budget of " + std::to_string(answer.budget);
  }
  write(frame, input, std::move(body), out);
}

void appendCoverJson(const JsonFrame& frame, const RankedRecord& input, const CoverAnswer& answer,
                     std::string& out) {
  const Cover& cover = answer.cover;
  Json body{{"minimal", rules(input, cover.minimal)}, {"canonical", rules(input, cover.canonical)}};
  // The working is optional; without it the document has the two covers and no "steps" member.
  if (answer.steps) body["steps"] = coverSteps(input, answer);
  write(frame, input, std::move(body), out);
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
    // Null and [] mean different things here: null says that the dependencies inside the schema
    // were not decided, [] that they were decided and there are none. Starting with an empty array
    // would blur the two.
    Json cover = nullptr;
    if (a.projection.decided) {
      cover = Json::array();
      const DependencyList& c = a.projection.cover;
      for (std::size_t d = 0; d < c.size(); ++d) {
        // The projection's cover isn't in the record's ranks, so each side goes through
        // globalRanks() with the schema before names() may look it up. The keys and violations
        // below are passed to names() as they are, so they have to be in the record's ranks
        // already.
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

// "dependencies" lists the input's dependencies in order and "lost" cites them by number, so a
// lost dependency numbered 3 is the third item of that list.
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
  // "splits" is present for Boyce-Codd even when nothing was split, as an empty list; for third
  // normal form it is absent. The closures are left out here and appear only in "steps".
  if (answer.boyceCodd) {
    Json splits = Json::array();
    SplitLines lines(input, answer.synthesis.splits);
    while (lines.next()) {
      Json split = Json::object();
      appendSplit(input, lines, nullptr, split);
      splits.push_back(std::move(split));
    }
    body["splits"] = std::move(splits);
  }
  if (answer.thirdSteps || answer.boyceCoddSteps) body["steps"] = synthesisSteps(input, answer);
  write(frame, input, std::move(body), out);
}

void appendArmstrongJson(const JsonFrame& frame, const RankedRecord& input,
                         const ArmstrongTable& table, std::string& out) {
  // A precondition on the caller: the assertion disappears in builds with NDEBUG, and the document
  // has no member saying that a table is incomplete.
  assert(table.complete && "only a complete table is written");
  Json generators = Json::array(), rows = Json::array();
  for (const RankSet& generator : table.generators) generators.push_back(names(input, generator));
  // There is one row more than there are generators, hence <=. Three generators give rows 0 to 3,
  // and no generators still give one row.
  for (std::size_t row = 0; row <= table.generators.size(); ++row) {
    Json cells = Json::array();
    for (std::size_t a = 0; a < input.names.size(); ++a) {
      cells.push_back(armstrongCell(table, row, static_cast<Rank>(a)));
    }
    rows.push_back(std::move(cells));
  }
  write(frame, input,
        Json{{"attributes", input.names.size()},
             {"names", names(input, everyRank(input.names.size()))},
             {"generators", std::move(generators)},
             {"rows", std::move(rows)}},
        out);
}

namespace {

// Turns each requirement's answer into the members common to all, followed by evidence that
// depends on the requirement. Both the check command and the grading of a decomposition use it,
// each with its own record: the schema and dependency indices in `answers` are looked up in
// `input`.
Json requirementsJson(const RankedRecord& input, std::span<const RequirementAnswer> answers) {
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
        // If no chase was recorded, both "chase" and "steps" are left out, so a consumer has to
        // allow for their absence.
        if (a.chase) {
          const RequirementAnswer::Chase& chase = *a.chase;
          item["chase"] = Json{{"rows", chase.rows},
                               {"columns", chase.columns},
                               {"ran", chase.ran},
                               {"applications", chase.applications},
                               {"listed", chase.listed}};
          Json steps = Json::array();
          for (const RequirementAnswer::Chase::Application& step : chase.list) {
            // Row indices count from 0 in the chase and from 1 in the document: first 0 and second
            // 2 are written as [1, 3].
            steps.push_back(Json{{"rows", Json::array({step.first + 1, step.second + 1})},
                                 {"agree", strings(step.agree)},
                                 {"equate", strings(step.equated)}});
          }
          item["steps"] = std::move(steps);
        }
        break;
      // The three normal forms share one kind of evidence: the schemas that fail, each with a
      // violation. f.schema is an index into input.schemas and is written raised by one.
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
  return list;
}

}  // namespace

void appendCheckJson(const JsonFrame& frame, const RankedRecord& input,
                     std::span<const RequirementAnswer> answers, std::string& out) {
  Json list = requirementsJson(input, answers);
  bool all = true;
  // An undecided requirement counts as not holding, so "all_hold" is true only if each one is
  // known to hold. With no requirements it stays true.
  for (const RequirementAnswer& a : answers) all = all && a.holds.value_or(false);
  write(frame, input, Json{{"requirements", std::move(list)}, {"all_hold", all}}, out);
}

void appendValidateJson(const JsonFrame& frame, const RankedRecord& input,
                        const ValidateAnswer& answer, std::string& out) {
  Json list = Json::array();
  bool all = true;
  // verdicts, answer.over and input.dependencies run in parallel: index d means the same
  // dependency in all three.
  for (std::size_t d = 0; d < answer.verdicts.size(); ++d) {
    const RuleVerdict& v = answer.verdicts[d];
    Json item = dependency(input, d);
    item["holds"] = v.holds;
    all = all && v.holds;
    // Only a dependency that fails carries evidence: the number of rows involved, and two rows
    // with their line numbers and values. "over" is taken from the same index d as the verdict.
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
  // Turns one flag per rank into a list of ranks that names() can take: flags 1, 0, 1 give ranks 0
  // and 2.
  for (Rank r = 0; r < found.complete.size(); ++r) {
    if (found.complete[r] != 0) complete.push_back(r);
  }
  // All ranks from 0 up, so "columns" holds every column's name in rank order. In the validate
  // document the member of that name is answer.columns instead.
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

namespace fdp {
namespace {

// Writes a derivation in one of two settings. Without `parts` the steps use the given dependencies
// and cite them by number; with it they use the parts of the graded answer and cite the line each
// part came from. step.rule is an index into whichever list was used, so passing the wrong setting
// would print unrelated dependencies.
Json stepsJson(const RankedRecord& input, const Derivation& derivation,
               const DependencyGrade* parts, const GradeRun& run) {
  Json steps = Json::array();
  const DependencyList& rules = parts != nullptr ? parts->parts : input.dependencies;
  for (const Derivation::Step& step : derivation.steps) {
    // Goes from the part to its item in the answer and from there to the line: if itemOf[3] is 1
    // and lines[1] is 5, rule 3 is written as "line": 5.
    Json item = parts != nullptr ? Json{{"line", run.lines[parts->itemOf[step.rule]]}}
                                 : Json{{"dependency", step.rule + 1}};
    item["lhs"] = names(input, rules.lhs(step.rule));
    item["rhs"] = names(input, rules.rhs(step.rule));
    item["adds"] = names(input, step.adds);
    steps.push_back(std::move(item));
  }
  return steps;
}

// The broken dependency, the closure the rows agree on and the rows as CSV, as members of `item`.
void addNotImplied(const RankedRecord& input, const NotImplied& why, Json& item) {
  // `item` has to be an object, since a string key can't be used on an array. The members are
  // added after those it already has, so callers set the verdict or fault first.
  item["breaks"] = Json{{"lhs", names(input, why.lhs)}, {"rhs", names(input, why.rhs)}};
  item["closure"] = names(input, why.closure);
  item["table"] = rowsCsv(input, why.rows);
}

Json closureGradeJson(const RankedRecord& input, const GradeRun& run) {
  const ClosureGrade& g = run.closure;
  Json items = Json::array();
  // The answer to a closure question is a single set, the first of run.sets, so there has to be at
  // least one.
  for (Rank a : run.sets.front()) {
    // binary_search relies on g.closure being in ascending order of rank; otherwise names that are
    // in the closure could be reported as outside it.
    const bool right = std::binary_search(g.closure.begin(), g.closure.end(), a);
    items.push_back(Json{{"name", std::string(input.names[a])},
                         {"verdict", right ? "right" : "not_in_closure"}});
  }
  Json missing = Json::array();
  // whyMissing[m] is the derivation of missing[m]. It is written with null parts, so its steps
  // cite the given dependencies by number.
  for (std::size_t m = 0; m < g.missing.size(); ++m) {
    missing.push_back(Json{{"name", std::string(input.names[g.missing[m]])},
                           {"derivation", stepsJson(input, g.whyMissing[m], nullptr, run)}});
  }
  Json body{{"of", names(input, run.start)}, {"items", items}, {"missing", missing}};
  // One witness serves all the wrong names together, so it stands beside the items and not inside
  // each of them. The steps that build the closure go with it.
  if (g.wrongWitness) {
    Json wrong = Json::object();
    addNotImplied(input, *g.wrongWitness, wrong);
    wrong["steps"] = stepsJson(input, g.steps, nullptr, run);
    body["not_in_closure"] = std::move(wrong);
  }
  return body;
}

Json keysGradeJson(const RankedRecord& input, const GradeRun& run) {
  // Indexed by the numeric value of KeyItem::Verdict; the strings have to keep the enumerators'
  // order.
  static constexpr const char* kVerdicts[] = {"right", "not_superkey", "not_minimal", "repeated"};
  const KeysGrade& g = run.keys;
  Json items = Json::array();
  // The grade's items, run.lines and run.sets run in parallel: index k is the same answered key in
  // all three.
  for (std::size_t k = 0; k < g.items.size(); ++k) {
    const KeyItem& item = g.items[k];
    Json entry{{"line", run.lines[k]},
               {"key", names(input, run.sets[k])},
               {"verdict", kVerdicts[static_cast<int>(item.verdict)]}};
    if (item.notSuperkey) addNotImplied(input, *item.notSuperkey, entry);
    if (item.verdict == KeyItem::Verdict::kNotMinimal) {
      entry["smaller_key"] = names(input, item.smallerKey);
      entry["smaller_key_closure"] = names(input, item.smallerClosure);
    }
    // item.repeats is the index of an item in the answer and not a line number, so it goes through
    // run.lines as well.
    if (item.verdict == KeyItem::Verdict::kRepeated)
      entry["repeats_line"] = run.lines[item.repeats];
    items.push_back(std::move(entry));
  }
  Json missing = Json::array();
  for (const RankSet& key : g.missing) missing.push_back(names(input, key));
  Json body{{"items", items}, {"missing", missing}, {"complete", g.complete}};
  if (!g.complete) body["stopped_by"] = "work budget of " + std::to_string(run.budget);
  return body;
}

// `outside`: projection, per item the names outside the schema.
Json dependencyGradeJson(const RankedRecord& input, const GradeRun& run, const DependencyGrade& g,
                         const std::vector<RankSet>* outside) {
  const DependencyList& answer = run.dependencies;
  Json items = Json::array();
  for (std::size_t i = 0; i < g.items.size(); ++i) {
    const DependencyItem& item = g.items[i];
    Json faults = Json::array();
    // With a null `outside` each item counts as inside; the null test has to come first, as it
    // guards the indexing.
    const bool inside = outside == nullptr || (*outside)[i].empty();
    if (!inside) {
      faults.push_back(Json{{"fault", "outside_schema"}, {"names", names(input, (*outside)[i])}});
    }
    if (item.notImplied) {
      Json fault{{"fault", "not_implied"}};
      addNotImplied(input, *item.notImplied, fault);
      faults.push_back(std::move(fault));
    }
    if (item.repeats)
      faults.push_back(Json{{"fault", "repeats"}, {"line", run.lines[*item.repeats]}});
    if (item.sameLeftAs) {
      faults.push_back(Json{{"fault", "same_left_side"}, {"line", run.lines[*item.sameLeftAs]}});
    }
    if (item.severalOnRight) faults.push_back(Json{{"fault", "several_on_right"}});
    if (!item.trivial.empty()) {
      faults.push_back(Json{{"fault", "trivial"}, {"names", names(input, item.trivial)}});
    }
    // These derivations pass &g, so their steps cite lines of the answer: an extraneous name or a
    // redundant dependency is explained by what the answer itself contains.
    for (const DependencyItem::Extraneous& e : item.extraneous) {
      faults.push_back(Json{{"fault", "extraneous"},
                            {"name", std::string(input.names[e.name])},
                            {"target", std::string(input.names[e.target])},
                            {"derivation", stepsJson(input, e.why, &g, run)}});
    }
    for (const DependencyItem::Redundant& r : item.redundant) {
      faults.push_back(Json{{"fault", "redundant"},
                            {"target", std::string(input.names[r.target])},
                            {"derivation", stepsJson(input, r.why, &g, run)}});
    }
    // The grade doesn't settle the verdict alone: an item that item.right() accepts is still
    // "wrong" if it uses a name outside the schema.
    items.push_back(Json{{"line", run.lines[i]},
                         {"lhs", names(input, answer.lhs(i))},
                         {"rhs", names(input, answer.rhs(i))},
                         {"verdict", item.right() && inside ? "right" : "wrong"},
                         {"faults", std::move(faults)}});
  }
  Json missing = Json::array();
  for (const DependencyGrade::Missing& m : g.missing) {
    // Covers and equivalence open the entry with the number and sides of the given dependency. For
    // a projection the entry starts empty, and the missing dependency is shown only by "breaks".
    Json entry = outside != nullptr ? Json::object() : dependency(input, m.dependency);
    addNotImplied(input, m.why, entry);
    missing.push_back(std::move(entry));
  }
  return Json{{"items", items}, {"missing", missing}};
}

Json formsGradeJson(const RankedRecord& input, const GradeRun& run) {
  static constexpr const char* kVerdicts[] = {"right", "too_high", "too_low", "not_decided",
                                              "extra"};
  const FormsGrade& g = run.formsGrade;
  Json items = Json::array();
  for (std::size_t i = 0; i < g.items.size(); ++i) {
    const FormItem& item = g.items[i];
    Json entry{{"line", run.lines[i]},
               {"form", normalFormName(item.claim)},
               {"verdict", kVerdicts[static_cast<int>(item.verdict)]}};
    // An extra item is a claim with no schema to match, so run.analyses[i] may be read only for
    // the other verdicts. For those, item i belongs to schema i.
    if (item.verdict != FormItem::Verdict::kExtra) {
      const SchemaAnalysis& schema = run.analyses[i];
      entry["schema"] = i + 1;
      entry["names"] = names(input, schema.schema);
      entry["known"] = normalFormName(item.known);
      entry["form_decided"] = schema.decided;
      if (!schema.decided) entry["stopped_by"] = formStopText(schema);
    }
    // A violation and its notSuperkey witness have to come together: the witness is dereferenced
    // without a test of its own.
    if (item.violation) {
      entry["violation"] = violation(input, *item.violation);
      Json rows = Json::object();
      addNotImplied(input, *item.notSuperkey, rows);
      entry["not_superkey"] = std::move(rows);
    }
    items.push_back(std::move(entry));
  }
  Json missing = Json::array();
  for (std::size_t s : g.missing) {
    missing.push_back(Json{{"schema", s + 1}, {"names", names(input, run.analyses[s].schema)}});
  }
  return Json{{"items", items}, {"missing", missing}};
}

}  // namespace

// Builds the document in three stages: the kind and the answer's warnings, the members of the kind
// being graded, then the summary, which has the same form for all kinds. The middle part is built
// separately in `graded` and merged in, which fixes that order.
void appendGradeJson(const JsonFrame& frame, const RankedRecord& input, const GradeRun& run,
                     std::string& out) {
  Json body{{"kind", gradeKindName(run.kind)}, {"answer_warnings", warningsJson(run.warnings)}};
  Json graded;
  switch (run.kind) {
    case GradeKind::kClosure:
      graded = closureGradeJson(input, run);
      break;
    case GradeKind::kKeys:
      graded = keysGradeJson(input, run);
      break;
    case GradeKind::kCover:
    case GradeKind::kCanonicalCover:
    case GradeKind::kEquivalent:
      graded = dependencyGradeJson(input, run, run.grade, nullptr);
      break;
    case GradeKind::kNormalForms:
      graded = formsGradeJson(input, run);
      break;
    // A decomposition is judged as a whole, so it has no "items": the document gives the schemas,
    // whether they cover all names, the requirements, and the pairs of schemas where one lies
    // inside another. The requirements are read against run.decompositionRanked, since their
    // indices refer to that record and not to `input`.
    case GradeKind::kDecomposition: {
      Json inside = Json::array();
      for (const auto& [inner, outer] : run.inside) {
        inside.push_back(Json{{"schema", inner + 1}, {"inside", outer + 1}});
      }
      Json schemas = Json::array();
      for (const RankSet& set : run.sets) schemas.push_back(names(input, set));
      graded = Json{{"schemas", std::move(schemas)},
                    {"covers", Json{{"holds", run.uncovered.empty()},
                                    {"missing", names(input, run.uncovered)}}},
                    {"requirements", requirementsJson(run.decompositionRanked, run.requirements)},
                    {"inside", std::move(inside)}};
      break;
    }
    case GradeKind::kProjection:
      // Passing the list of outside names switches dependencyGradeJson() to its form for
      // projections. "stopped_by" is added only if the projection itself was not decided.
      graded =
          dependencyGradeJson(input, run, run.projectionGrade.grade, &run.projectionGrade.outside);
      graded["schema"] = names(input, run.start);
      graded["projection_decided"] = run.projection.decided;
      if (!run.projection.decided) graded["stopped_by"] = projectionStopText(run.projection);
      break;
  }
  // Merged before the summary is set, so that the summary, score and final verdict close the body
  // whatever the kind.
  for (auto& [key, value] : graded.items()) body[key] = std::move(value);
  const GradeSummary& summary = run.summary();
  body["summary"] =
      Json{{"right", summary.right}, {"wrong", summary.wrong}, {"missing", summary.missing}};
  body["score"] = summary.score();
  body["decided"] = summary.decided;
  body["all_right"] = summary.allRight();
  write(frame, input, std::move(body), out);
}

// The sheet's contents are written as they stand, without any lookup by rank. `none` is there for
// write(), which takes "undecodable_names" from its names. "start" and "not_preserved" are present
// only for the kind of exercise that uses them.
void appendExerciseJson(const JsonFrame& frame, const RankedRecord& none,
                        const ExerciseSheet& sheet, std::uint64_t seed, std::string& out) {
  const Exercise& exercise = sheet.exercise;
  Json body{{"kind", exerciseKindName(exercise.kind)},
            {"seed", seed},
            {"size", exercise.names},
            {"draw", exercise.draw},
            {"task", sheet.task},
            {"exercise", sheet.input}};
  if (exercise.kind == ExerciseKind::kClosure) body["start"] = sheet.start;
  body["solution"] = sheet.solution;
  if (exercise.kind == ExerciseKind::kDecomposition) body["not_preserved"] = sheet.lost;
  write(frame, none, std::move(body), out);
}

}  // namespace fdp
