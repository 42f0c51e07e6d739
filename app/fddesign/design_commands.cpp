/*
 * Runs the design analyses over one input and words their outcomes: each answer function gathers
 * results into a plain struct, and the text functions say why something fails or was left
 * undecided. Nearly all of it works on ranks, which are positions in input.names, and namesText
 * turns them back into names at the end. checkAnswer hands each requirement to a helper that fills
 * a RequirementAnswer, and the normal form requirements share one run of normalFormsAnswer.
 * validateRules maps F onto the columns of a table instead. Nothing is kept between calls except
 * in SplitLines, where next() must have returned true before text() is asked for.
 */
#include "app/fddesign/design_commands.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <optional>
#include <string>

#include "app/common/report_text.h"
#include "app/fddesign/design_text.h"
#include "model/closure/dependency_closure.h"
#include "model/core/internal/word_table.h"
#include "model/design/design_checks.h"
#include "model/explain/explanation.h"
#include "model/join/lossless_join.h"
#include "model/preservation/preservation_engine.h"

namespace fdp {
// The names come out in the order of the ranks given; nothing is sorted here. Each rank is used
// unchecked as an index, so it must be below input.names.size().
std::string namesText(const RankedRecord& input, std::span<const Rank> ranks) {
  std::vector<std::string_view> names;
  names.reserve(ranks.size());
  for (Rank r : ranks) names.push_back(input.names[r]);
  std::string text;
  appendNamesText(names, text);
  return text;
}

// The text starts with the dependency itself, and the reason picks the ending. v.key is read only
// for kPartOfKey, so the other reasons may leave it empty.
std::string violationText(const RankedRecord& input, const Violation& v) {
  // A single rank wrapped in an array, since namesText takes a span.
  const Rank rhs[] = {v.rhs};
  std::string text = namesText(input, v.lhs) + "->" + namesText(input, rhs) + ": ";
  std::string left = "{";
  left += namesText(input, v.lhs);
  left += '}';
  switch (v.reason) {
    case ViolationReason::kNotSuperkey:
      return text + left + " is not a superkey";
    case ViolationReason::kNotPrime:
      return text + left + " is not a superkey and " + namesText(input, rhs) + " is in no key";
    case ViolationReason::kPartOfKey:
      return text + left + " is a proper part of the key {" + namesText(input, v.key) + "} and " +
             namesText(input, rhs) + " is in no key";
  }
  // Reached only by a reason outside the enumerators above; the text is then the bare dependency
  // and its colon.
  return text;
}

// Known names become ranks and are closed under F, while unknown ones go straight to the result.
// For B, X, X under B->A with X unknown, the closure is gathered as X, X, B, A and ends as A, B,
// X. The views of unknown names point at the caller's text, which must outlive the answer.
ClosureAnswer closureAnswer(const RankedRecord& input, std::span<const std::string_view> names) {
  RankSet start;
  ClosureAnswer answer;
  for (std::string_view name : names) {
    // The binary search needs input.names in ascending order; the position found is the rank.
    const auto at = std::lower_bound(input.names.begin(), input.names.end(), name);
    if (at != input.names.end() && *at == name) {
      start.push_back(static_cast<Rank>(at - input.names.begin()));
    } else {
      // A name outside input.names is on no left side, so it can add nothing but itself.
      answer.closure.push_back(name);
    }
  }
  // The names given may repeat and come in any order; the start set is made ascending and distinct
  // before it is closed.
  std::sort(start.begin(), start.end());
  start.erase(std::unique(start.begin(), start.end()), start.end());
  DependencyClosure closure(input.dependencies, input.names.size());
  // Recording has to be on before compute(), or there would be no firings to read below.
  closure.recordFirings(true);
  closure.compute(start);
  for (const DependencyClosure::Firing& firing : closure.firings()) {
    // A firing's begin and end mark the stretch of members() that it added. With members 0, 2, 1
    // and a firing from 1 to 3, the stretch is 2, 1, which is copied and sorted to 1, 2.
    RankSet adds(closure.members().begin() + static_cast<std::ptrdiff_t>(firing.begin),
                 closure.members().begin() + static_cast<std::ptrdiff_t>(firing.end));
    std::sort(adds.begin(), adds.end());
    answer.steps.push_back({firing.rule, std::move(adds)});
  }
  for (Rank r : closure.members()) answer.closure.push_back(input.names[r]);
  std::sort(answer.closure.begin(), answer.closure.end());
  // Repeats can come only from unknown names, which were pushed once per mention.
  answer.closure.erase(std::unique(answer.closure.begin(), answer.closure.end()),
                       answer.closure.end());
  return answer;
}

// Without steps only the cover is computed. With steps the same call also fills a log, and the
// closures that justify each logged step are worked out afterwards, in the order of the log.
CoverAnswer coverAnswer(const RankedRecord& input, bool steps) {
  const std::size_t n = input.names.size();
  CoverAnswer answer;
  if (!steps) {
    answer.cover = minimalCover(input.dependencies, n);
    return answer;
  }
  // Refers to the log inside answer, so minimalCover writes straight into what is returned.
  CoverSteps& did = answer.steps.emplace();
  answer.cover = minimalCover(input.dependencies, n, &did);
  DependencyClosure underF(input.dependencies, n);
  RankSet without;
  // For a rule AB->C that drops B, this closes {A} under F; C appearing in the result shows that B
  // was not needed.
  for (const CoverSteps::Drop& drop : did.drops) {
    without.clear();
    for (Rank a : drop.rule.lhs) {
      if (a != drop.dropped) without.push_back(a);
    }
    underF.compute(without);
    answer.dropClosures.push_back(sortedMembers(underF));
  }
  // Rebuilt in the order of did.reduced with one name on each right side, so that a position in
  // did.reduced is also the index setEnabled() takes.
  DependencyList reduced;
  for (const CoverSteps::Rule& rule : did.reduced) {
    const Rank rhs[] = {rule.rhs};
    reduced.add(rule.lhs, rhs);
  }
  // The removals come in the order of `reduced`; each stays switched off.
  DependencyClosure standing(reduced, n);
  // The position only moves forward. If the removed rules are reduced[1] and reduced[3], the
  // search stops at 1 and goes on from there to 3; a removal out of that order would run past the
  // end of the list.
  std::size_t at = 0;
  for (const CoverSteps::Rule& removed : did.removed) {
    while (did.reduced[at].lhs != removed.lhs || did.reduced[at].rhs != removed.rhs) ++at;
    // The rule must be off before its left side is closed, otherwise it would fire itself and its
    // right side would prove nothing.
    standing.setEnabled(at, false);
    standing.compute(removed.lhs);
    answer.removeClosures.push_back(sortedMembers(standing));
  }
  return answer;
}

KeysAnswer keysAnswer(const RankedRecord& input, std::uint64_t budget) {
  // The closures' early stops, and so the point where the budget runs out, follow the order of
  // the dependencies: sorted, they give the same answer for the lines in any order.
  DependencyList sorted = input.dependencies;
  sortDependencies(sorted);
  DependencyClosure closure(sorted, input.names.size());
  WorkBudget work{budget, 0};
  // All names count, including those that only a schema uses. Such a name is on no right side, so
  // it belongs to every key.
  const RankSet universe = everyRank(input.names.size());
  return {findKeys(sorted, closure, universe, work), budget};
}

// The result has one entry per schema in input order; normalForm relies on this when it turns a
// position into a schema number.
std::vector<SchemaAnalysis> normalFormsAnswer(const RankedRecord& input, std::uint64_t budget) {
  // Sorted, the dependencies give the same violations and budget stops for the lines in any
  // order.
  DependencyList sorted = input.dependencies;
  sortDependencies(sorted);
  SchemaAnalyzer analyzer(sorted, input.names.size());
  std::vector<SchemaAnalysis> schemas;
  schemas.reserve(input.schemas.size());
  // Each schema has a budget of its own: its answer never depends on the schemas before it.
  for (const RankSet& schema : input.schemas) {
    WorkBudget work{budget, 0};
    schemas.push_back(analyzer.analyze(schema, work));
  }
  return schemas;
}

// Picks the BCNF or the 3NF synthesis and then adds what the renderings need. Only the step log of
// the synthesis that ran is created, and only when steps are asked for.
SynthesisAnswer synthesisAnswer(const Decomposition& input, const RankedRecord& ranked,
                                bool boyceCodd, std::uint64_t budget, bool steps) {
  SynthesisAnswer answer;
  answer.boyceCodd = boyceCodd;
  const std::size_t n = ranked.names.size();
  if (boyceCodd) {
    answer.synthesis = synthesizeBoyceCodd(ranked.dependencies, n, budget,
                                           steps ? &answer.boyceCoddSteps.emplace() : nullptr);
  } else {
    answer.synthesis = synthesizeThirdNormalForm(ranked.dependencies, n,
                                                 steps ? &answer.thirdSteps.emplace() : nullptr);
  }
  // An undecided synthesis returns here with record, lost and splitClosures still empty, so a
  // caller has to look at synthesis.decided before using them.
  if (!answer.synthesis.decided) return answer;
  if (answer.boyceCoddSteps) {
    DependencyClosure closure(ranked.dependencies, n);
    // Each closure shows why its split was allowed: splitting {A,B,C} by B->C gives {B,C}, which
    // lacks A, so {B} is no superkey.
    for (const SchemaSplit& split : answer.synthesis.splits) {
      closure.compute(split.lhs);
      answer.splitClosures.push_back(sortedMembers(closure));
    }
  }
  answer.record = synthesizedRecord(input, ranked, answer.synthesis.schemas);
  // The 3NF schemas hold every dependency of a cover equivalent to F, so they lose none; the
  // BCNF synthesis has tested its own.
  answer.lost = answer.synthesis.lost;
  return answer;
}

// Call it only for an undecided synthesis; the assert is gone in builds with NDEBUG, and the text
// would then give a reason that does not apply.
std::string synthesisUndecidedText(const RankedRecord& input, const Synthesis& synthesis,
                                   std::uint64_t budget) {
  assert(!synthesis.decided && "only an open synthesis has a reason");
  std::string text;
  switch (synthesis.stop) {
    case SynthesisStop::kBudget:
      text = "the work budget of ";
      text += std::to_string(budget);
      text += " ran out testing {";
      text += namesText(input, synthesis.stoppedAt);
      text += "} for BCNF";
      text += kRaiseBudget;
      break;
    // No advice to raise the budget here, since the limit is the number of names and not the work
    // done.
    case SynthesisStop::kTooWide:
      text = "the pair test leaves {";
      text += namesText(input, synthesis.stoppedAt);
      text += "} open for BCNF, and its keys are searched only in schemas of up to ";
      text += std::to_string(kMaxKeyedNames);
      text += " names";
      break;
  }
  return text;
}

std::string discoverUndecidedText(const RankedRecord& input, const Discovery& found,
                                  std::uint64_t budget) {
  assert(!found.decided && "only an open discovery has a reason");
  // The flags in complete are indexed by rank: 1, 0, 1 puts ranks 0 and 2 in done and rank 1 in
  // open.
  RankSet done, open;
  for (Rank r = 0; r < found.complete.size(); ++r)
    (found.complete[r] != 0 ? done : open).push_back(r);
  std::string text = "the work budget of " + std::to_string(budget) +
                     " ran out; the dependencies written are every minimal one with a right "
                     "side in {" +
                     namesText(input, done) + "}, and those with a right side in {" +
                     namesText(input, open) + "} are not searched to the end";
  text += kRaiseBudget;
  return text;
}

// Goes through all splits up front, because a line has to know whether a later one cites it before
// it is written. The object keeps references to input and splits, so both must outlive it.
SplitLines::SplitLines(const RankedRecord& input, const std::vector<SchemaSplit>& splits,
                       std::size_t listed)
    : input_(input), splits_(splits), listed_(listed), replay_(splits), cited_(splits.size(), 0) {
  for (const SchemaSplit& split : splits) {
    // With 64 as the limit, a split of the rest of split 0 with 70 names sets kRestCited on entry
    // 0, while a part of exactly 64 names is listed and sets nothing. The bits are or-ed because
    // both parts of one split may be cited.
    if (cites(split)) cited_[split.parent] |= split.ofRest ? kRestCited : kFirstCited;
  }
}

std::string SplitLines::text() const {
  const SchemaSplit& split = this->split();
  const std::string lhs = namesText(input_, split.lhs);
  std::string text = "split ";
  // Only a cited line carries a number, counted from 1 over all splits, so the numbers shown may
  // have gaps.
  if (numbered()) text += std::to_string(index() + 1) + ": ";
  if (listsSchema()) {
    text += '{';
    text += namesText(input_, replay_.schema());
    text += '}';
  } else {
    text += split.ofRest ? "the rest of split " : "the first part of split ";
    // parent counts from 0 and is written from 1, to match the number on the line it cites.
    text += std::to_string(split.parent + 1) + " (" + std::to_string(split.size) + " names)";
  }
  text += " by ";
  text += lhs;
  text += "->";
  text += namesText(input_, split.rhs);
  text += " ({";
  text += lhs;
  text += "} is not a superkey): {";
  // The first part is written in full even when a later line cites it; only the rest is ever cut
  // to a count.
  text += namesText(input_, firstPart(split));
  if (listsRest()) {
    text += "} and {";
    text += namesText(input_, replay_.rest());
    text += '}';
  } else {
    text += "} and the rest (" + std::to_string(replay_.rest().size()) + " names)";
  }
  return text;
}

namespace {

// Read in both directions, from word to value and from value to word. kRelation is here so that
// requirementName can write it.
constexpr Word<Requirement> kRequirementWords[] = {
    {Requirement::kRelation, "relation"}, {Requirement::kPreserving, "preserving"},
    {Requirement::kLossless, "lossless"}, {Requirement::kSecond, "2nf"},
    {Requirement::kThird, "3nf"},         {Requirement::kBoyceCodd, "bcnf"}};

}  // namespace

ArmstrongAnswer armstrongAnswer(const RankedRecord& input, std::uint64_t budget) {
  // Sorted, the dependencies stop the search at the same point for the lines in any order.
  DependencyList sorted = input.dependencies;
  sortDependencies(sorted);
  WorkBudget work{budget, 0};
  return {findArmstrongTable(sorted, input.names.size(), work), budget};
}

// stoppedAt is the rank where the search ended. A stop other than kTooWide is worded as a spent
// budget, and only that text advises raising it.
std::string armstrongUndecidedText(const RankedRecord& input, const ArmstrongAnswer& answer) {
  assert(!answer.table.complete && "only an open table has a reason");
  const Rank at[] = {answer.table.stoppedAt};
  if (answer.table.stop == ArmstrongStop::kTooWide) {
    return "the dependencies link " + std::to_string(answer.table.linked) + " names from {" +
           namesText(input, at) + "} on, and an Armstrong table is searched for up to " +
           std::to_string(kMaxKeyedNames) + " linked names";
  }
  return "the work budget of " + std::to_string(answer.budget) +
         " ran out finding the closed sets without {" + namesText(input, at) + "}" +
         std::string(kRaiseBudget);
}

std::optional<Requirement> requirementNamed(std::string_view name) {
  const std::optional<Requirement> named =
      valueOf(kRequirementWords, name, [](std::string_view a, std::string_view b) {
        // The form with four iterators also compares lengths, so "3n" does not match "3nf", while
        // "BCNF" matches "bcnf".
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
          // tolower is undefined for negative values other than EOF, which a plain char may hold
          // for bytes above 127.
          return std::tolower(static_cast<unsigned char>(x)) ==
                 std::tolower(static_cast<unsigned char>(y));
        });
      });
  // The relation is checked whenever it is stated, never asked for by name.
  if (named == Requirement::kRelation) return std::nullopt;
  return named;
}

const char* requirementName(Requirement requirement) {
  return wordOf(kRequirementWords, requirement);
}

// Marks each rank that some schema holds and collects the rest, which come out ascending without a
// sort. With three names and the schemas {0} and {0,2}, the result is {1}; with no schemas it is
// every name.
RankSet namesInNoSchema(const RankedRecord& input) {
  std::vector<bool> held(input.names.size(), false);
  for (const RankSet& schema : input.schemas) {
    for (Rank r : schema) held[r] = true;
  }
  RankSet missing;
  for (std::size_t r = 0; r < held.size(); ++r) {
    if (!held[r]) missing.push_back(static_cast<Rank>(r));
  }
  return missing;
}

namespace {

RequirementAnswer relation(const RankedRecord& ranked) {
  // The braces follow the member order of RequirementAnswer, so moving a member there changes what
  // these values fill.
  RequirementAnswer answer{Requirement::kRelation,  true,        {}, {}, {},
                           namesInNoSchema(ranked), std::nullopt};
  if (answer.missing.empty()) {
    answer.reasons.push_back("every name of the relation is in a schema");
  } else {
    answer.holds = false;
    answer.reasons.push_back("no schema holds " + namesText(ranked, answer.missing));
  }
  return answer;
}

// One engine serves all dependencies, and the loop goes on after a failure so that every lost one
// is reported. lost counts from 0 and the reason text from 1. With no dependencies the requirement
// holds.
RequirementAnswer preserving(const Decomposition& input) {
  PreservationEngine engine(input);
  RequirementAnswer answer{Requirement::kPreserving, true, {}, {}, {}, {}, std::nullopt};
  for (std::size_t d = 0; d < input.dependencyCount(); ++d) {
    if (engine.preserves(d)) continue;
    std::string text;
    appendDependencyText(input, d, text);
    answer.holds = false;
    answer.lost.push_back(d);
    answer.reasons.push_back("dependency " + std::to_string(d + 1) + " (" + text +
                             ") is not preserved");
  }
  if (answer.lost.empty()) answer.reasons.push_back("every dependency is preserved");
  return answer;
}

// The chase's applications over the input's names, each list in name order.
RequirementAnswer::Chase chaseAnswer(const Decomposition& input, const ChaseSteps& steps,
                                     bool ran) {
  const NameTable& table = input.names();
  const auto namesOf = [&table](std::span<const AttributeId> ids) {
    std::vector<std::string_view> names;
    for (AttributeId id : ids) names.push_back(table.name(id));
    // Ids need not follow the alphabet, so the order is made on the names themselves.
    std::sort(names.begin(), names.end());
    return names;
  };
  // listed also needs ran, so that the empty list of a chase that never ran is not taken for a
  // complete one.
  RequirementAnswer::Chase chase{input.schemaCount(), table.size(),       ran,
                                 ran && steps.listed, steps.applications, {}};
  for (const ChaseSteps::Application& a : steps.list) {
    chase.list.push_back({namesOf(a.lhs), a.first, a.second, namesOf(a.equated)});
  }
  return chase;
}

// Decides the join in two stages: a name in no schema settles it as lossy at once, with no chase
// in the answer even when steps are asked for, and otherwise the join test decides.
RequirementAnswer lossless(const Decomposition& input, const RankedRecord& ranked, bool steps) {
  // No row of the chase ever gets the distinguished symbol of a name that no schema holds.
  const RankSet missing = namesInNoSchema(ranked);
  if (!missing.empty()) {
    return {Requirement::kLossless,
            false,
            {"no schema holds " + namesText(ranked, missing)},
            {},
            {},
            {},
            std::nullopt};
  }
  // Declared outside the lambda because the join test writes to it through a pointer and it is
  // read after the lambda returns.
  std::optional<ChaseSteps> chased;
  const JoinTest join = [&] {
    if (!steps) return decideLosslessJoin(input);
    // A small table by the chase alone, from its first table, so that every step shows; a larger
    // one as without steps, since the chase alone may need far more time and memory.
    const bool small = input.schemaCount() <= ChaseSteps::kMaxListed &&
                       input.names().size() <= ChaseSteps::kMaxListed;
    PreservationEngine engine(input);
    return LosslessJoin(input, engine, kDefaultChaseMemory,
                        small ? JoinShortcuts::kSkip : JoinShortcuts::kUse, &chased.emplace())
        .result();
  }();
  RequirementAnswer answer;
  answer.requirement = Requirement::kLossless;
  if (chased) {
    // A chase stopped by its memory bound did run, so the applications it made are still reported.
    const bool ran = join.method() == JoinMethod::kChase || join.method() == JoinMethod::kOverBound;
    answer.chase = chaseAnswer(input, *chased, ran);
  }
  const std::string size =
      std::to_string(join.rows) + " rows, " + std::to_string(join.columns) + " columns";
  // Running out of memory proves nothing either way, so holds is left without a value.
  if (!join.decided()) {
    answer.holds = std::nullopt;
    answer.reasons = {"the chase (" + size + ") needed more memory than its bound"};
  } else if (const std::optional<std::size_t> row = join.fullRow()) {
    // Rows stand for schemas in the same order, so one number, counted from 1, names both.
    const std::string number = std::to_string(*row + 1);
    answer.holds = true;
    answer.reasons = {"row " + number + " (schema " + number +
                      ") of the chase becomes fully distinguished"};
  } else {
    answer.holds = false;
    answer.reasons = {"the chase (" + size + ") ends with no row fully distinguished"};
  }
  return answer;
}

// A failing schema decides false, otherwise an open one leaves the answer undecided, and only when
// there is neither does the requirement hold. A list without schemas therefore holds.
RequirementAnswer normalForm(const RankedRecord& ranked, const std::vector<SchemaAnalysis>& all,
                             Requirement requirement, NormalForm form) {
  RequirementAnswer answer{requirement, true, {}, {}, {}, {}, std::nullopt};
  std::vector<std::size_t> open;
  for (std::size_t s = 0; s < all.size(); ++s) {
    const SchemaAnalysis& schema = all[s];
    // A violation of a lower form breaks every higher one; show the nearest.
    const Violation* nearest = nullptr;
    for (const Violation& v : schema.violations) {
      // Takes the highest violated form that is not above the one asked for, which relies on
      // NormalForm being ordered from weak to strong. With violations of 2NF and 3NF, asking for
      // BCNF shows the 3NF one and asking for 2NF shows the 2NF one. Between equals the first is
      // kept.
      if (v.form <= form && (nearest == nullptr || v.form > nearest->form)) nearest = &v;
    }
    if (nearest != nullptr) {
      answer.failing.push_back({s, *nearest});
      answer.reasons.push_back("schema " + std::to_string(s + 1) + " (" +
                               namesText(ranked, schema.schema) + ") is not in " +
                               normalFormName(form) + ": " + violationText(ranked, *nearest));
    } else if (schema.normalForm < form) {
      // No violation was found, yet the form reached is below the one asked for: the analysis
      // ended before settling it.
      open.push_back(s);
    }
  }
  // One failure is enough to decide, so open schemas are not mentioned beside it.
  if (!answer.failing.empty()) {
    answer.holds = false;
    return answer;
  }
  for (std::size_t s : open) {
    answer.holds = std::nullopt;
    answer.reasons.push_back("schema " + std::to_string(s + 1) + " (" +
                             namesText(ranked, all[s].schema) + "): " + formStopText(all[s]) +
                             std::string(all[s].raising() ? kRaiseBudget : ""));
  }
  if (open.empty())
    answer.reasons.push_back(std::string("every schema is in ") + normalFormName(form));
  return answer;
}

}  // namespace

// Answers follow the order of requirements, after the relation's if that is stated; a requirement
// given twice is answered twice.
std::vector<RequirementAnswer> checkAnswer(const Decomposition& input, const RankedRecord& ranked,
                                           std::span<const Requirement> requirements,
                                           std::uint64_t budget, bool stated, bool steps) {
  // Filled by the first normal form requirement and reused by the later ones, so asking for 2nf,
  // 3nf and bcnf together analyses the schemas once.
  std::optional<std::vector<SchemaAnalysis>> forms;
  std::vector<RequirementAnswer> answers;
  if (stated) answers.push_back(relation(ranked));
  const auto inForm = [&](Requirement r, NormalForm form) {
    if (!forms) forms = normalFormsAnswer(ranked, budget);
    answers.push_back(normalForm(ranked, *forms, r, form));
  };
  for (Requirement r : requirements) {
    switch (r) {
      case Requirement::kRelation:
        assert(!"the relation is checked when it is stated, never asked for");
        break;
      case Requirement::kPreserving:
        answers.push_back(preserving(input));
        break;
      case Requirement::kLossless:
        answers.push_back(lossless(input, ranked, steps));
        break;
      case Requirement::kSecond:
        inForm(r, NormalForm::kSecond);
        break;
      case Requirement::kThird:
        inForm(r, NormalForm::kThird);
        break;
      case Requirement::kBoyceCodd:
        inForm(r, NormalForm::kBoyceCodd);
        break;
    }
  }
  return answers;
}

// Looks up the column of each name F uses, then rewrites each dependency as sorted column numbers.
// rules and over are left untouched when a name is unknown, and the views put in over point into
// header's text, which must stay alive.
std::string validateRules(const RankedRecord& input, std::span<const std::string_view> header,
                          std::vector<ColumnRule>& rules,
                          std::vector<std::vector<std::string_view>>& over) {
  // Header names are distinct (the reader refuses repeats), so each names one column.
  std::vector<std::pair<std::string_view, std::uint32_t>> columns;
  for (std::size_t c = 0; c < header.size(); ++c) {
    columns.emplace_back(header[c], static_cast<std::uint32_t>(c));
  }
  // Sorted by name for the binary search below; the second member keeps the column's place in the
  // header.
  std::sort(columns.begin(), columns.end());
  // Only F's names matter: a name that only a schema line uses is no column of any rule.
  std::vector<char> usedByF(input.names.size(), 0);
  for (std::size_t d = 0; d < input.dependencies.size(); ++d) {
    for (Rank r : input.dependencies.lhs(d)) usedByF[r] = 1;
    for (Rank r : input.dependencies.rhs(d)) usedByF[r] = 1;
  }
  // Entries of names that F does not use stay 0, which looks like a real column, but the loops
  // below read only names of F.
  std::vector<std::uint32_t> columnOf(input.names.size());
  std::vector<std::string_view> unknown;
  for (std::size_t r = 0; r < input.names.size(); ++r) {
    if (usedByF[r] == 0) continue;
    const auto at = std::lower_bound(
        columns.begin(), columns.end(), input.names[r],
        [](const auto& column, std::string_view name) { return column.first < name; });
    if (at == columns.end() || at->first != input.names[r]) {
      // The search goes on, so that the message names every unknown name and not just the first.
      unknown.push_back(input.names[r]);
    } else {
      columnOf[r] = at->second;
    }
  }
  if (!unknown.empty()) {
    // Quoted, since the empty name is a name too.
    std::string message =
        unknown.size() == 1 ? "not a column of the table:" : "not columns of the table:";
    for (std::string_view name : unknown) {
      message += " \"";
      message += name;
      message += '"';
    }
    return message;
  }
  rules.clear();
  over.clear();
  for (std::size_t d = 0; d < input.dependencies.size(); ++d) {
    ColumnRule rule;
    for (Rank r : input.dependencies.lhs(d)) rule.lhs.push_back(columnOf[r]);
    for (Rank r : input.dependencies.rhs(d)) rule.rhs.push_back(columnOf[r]);
    // Ranks follow name order, not column order. With the header B, A, C, the rule AB->C first
    // gets the left side 1, 0, which becomes 0, 1, so its values are shown over B, A, C.
    std::sort(rule.lhs.begin(), rule.lhs.end());
    std::sort(rule.rhs.begin(), rule.rhs.end());
    std::vector<std::string_view> names;
    for (std::uint32_t c : rule.lhs) names.push_back(header[c]);
    for (std::uint32_t c : rule.rhs) names.push_back(header[c]);
    // The names above are read from rule, so it may be moved away only now.
    rules.push_back(std::move(rule));
    over.push_back(std::move(names));
  }
  return {};
}

}  // namespace fdp
