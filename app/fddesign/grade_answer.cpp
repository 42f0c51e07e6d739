/*
 * Turns a student's answer text into rank sets, dependencies or normal-form claims, and hands them
 * to the model's graders. gradeAnswer drives it: it resolves the extra names argument, reads the
 * answer by the shape its kind needs, converts each name to its rank in the exercise, then grades.
 * What it reads and what the graders return collect in one GradeRun, whose lists are appended to
 * and not cleared, so a caller passes a fresh one. Misuse comes back as a message, and the run may
 * then be partly filled; an empty message means the run is complete and summary() can be read.
 */
#include "app/fddesign/grade_answer.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "app/common/line_parser.h"
#include "app/fddesign/design_commands.h"
#include "model/core/internal/word_table.h"

namespace fdp {
namespace {

// Serves both directions, word to kind and kind to word. The list shown to users is a separate
// string, kGradeKindNames, so a new kind needs its word in both places.
constexpr Word<GradeKind> kKindWords[] = {
    {GradeKind::kClosure, "closure"},       {GradeKind::kKeys, "keys"},
    {GradeKind::kCover, "cover"},           {GradeKind::kCanonicalCover, "canonical-cover"},
    {GradeKind::kEquivalent, "equivalent"}, {GradeKind::kNormalForms, "normal-forms"},
    {GradeKind::kProjection, "projection"}, {GradeKind::kDecomposition, "decomposition"}};

// Written as exclusions, so a new kind counts as a dependency kind unless it is named here.
// Projection is one, though it also takes a names argument.
bool isDependencyKind(GradeKind kind) {
  return kind != GradeKind::kClosure && kind != GradeKind::kKeys &&
         kind != GradeKind::kNormalForms && kind != GradeKind::kDecomposition;
}

std::optional<NormalForm> formNamed(std::string_view text) {
  for (NormalForm form :
       {NormalForm::kFirst, NormalForm::kSecond, NormalForm::kThird, NormalForm::kBoyceCodd}) {
    const std::string_view name = normalFormName(form);
    if (text.size() == name.size() &&
        std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) {
          // toupper is undefined for a negative char, hence the cast. Only the typed text is
          // raised, so "bcnf" matches because the form's own name is already in capitals.
          return std::toupper(static_cast<unsigned char>(a)) == b;
        })) {
      return form;
    }
  }
  return std::nullopt;
}

// One form per line, blanks around it allowed; empty lines at the end are dropped. Empty when
// read, else the message naming the line.
std::string readForms(std::string_view answer, const std::string& file, GradeRun& run) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < answer.size();) {
    // Without a further newline, find gives npos and min cuts the line at the end of the text. A
    // final newline opens no extra line.
    const std::size_t end = std::min(answer.find('\n', at), answer.size());
    lines.push_back(answer.substr(at, end - at));
    at = end + 1;
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  const auto trimmed = [&blank](std::string_view line) {
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
  };
  while (!lines.empty() && trimmed(lines.back()).empty()) lines.pop_back();
  if (lines.empty()) return file + ": the answer is empty";
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::string_view text = trimmed(lines[l]);
    const std::optional<NormalForm> form = formNamed(text);
    if (!form) {
      return file + ": line " + std::to_string(l + 1) + ": \"" + std::string(text) +
             "\" is not a normal form (1NF, 2NF, 3NF or BCNF)";
    }
    run.forms.push_back(*form);
    run.lines.push_back(l + 1);
  }
  return {};
}

std::string quotedName(std::string_view name) {
  if (name.empty()) return "the empty name";
  std::string text = "the name \"";
  text += name;
  text += '"';
  return text;
}

// The ranks of `names` in U, ascending; else the message naming the first outside it.
std::optional<RankSet> ranksOf(const RankedRecord& exercise,
                               std::span<const std::string_view> names, std::string& message) {
  RankSet ranks;
  for (std::string_view name : names) {
    // The binary search relies on exercise.names being sorted, and a name's rank is its position
    // there. With U = A, B, C, the names C, A, C give 2, 0, 2, which the sort and unique below
    // turn into 0, 2. Comparing sets with == needs that form.
    const auto at = std::lower_bound(exercise.names.begin(), exercise.names.end(), name);
    if (at == exercise.names.end() || *at != name) {
      message = quotedName(name) + " is not in U";
      return std::nullopt;
    }
    ranks.push_back(static_cast<Rank>(at - exercise.names.begin()));
  }
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  return ranks;
}

// The views are meant for immediate use, while the record that owns the names is still alive.
template <class Ids>
std::vector<std::string_view> namesOf(const Decomposition& record, Ids ids) {
  std::vector<std::string_view> names;
  for (AttributeId id : ids) names.push_back(record.names().name(id));
  return names;
}

}  // namespace

std::optional<GradeKind> gradeKindNamed(std::string_view name) {
  return valueOf(kKindWords, name, std::equal_to<std::string_view>());
}

const char* gradeKindName(GradeKind kind) { return wordOf(kKindWords, kind); }

bool gradeKindTakesNames(GradeKind kind) {
  return kind == GradeKind::kClosure || kind == GradeKind::kProjection;
}

std::string gradeKindMessage(std::string_view name) {
  if (gradeKindNamed(name)) return {};
  return "unknown kind \"" + std::string(name) + "\" (known: " + std::string(kGradeKindNames) + ")";
}

// Picks the summary by `kind`, so it is meaningful only after grading. The three kinds that break
// share `grade`; the reference points into this run and lives no longer than it.
const GradeSummary& GradeRun::summary() const {
  switch (kind) {
    case GradeKind::kClosure:
      return closure.summary;
    case GradeKind::kKeys:
      return keys.summary;
    case GradeKind::kCover:
    case GradeKind::kCanonicalCover:
    case GradeKind::kEquivalent:
      break;
    case GradeKind::kNormalForms:
      return formsGrade.summary;
    case GradeKind::kProjection:
      return projectionGrade.grade.summary;
    case GradeKind::kDecomposition:
      return decompositionSummary;
  }
  return grade.summary;
}

// The answer's schemas with F, checked as `check` checks an input's, and whether they cover U.
void gradeDecomposition(const RankedRecord& exercise, std::span<const Requirement> requirements,
                        std::uint64_t budget, GradeRun& run) {
  auto record = std::make_shared<Decomposition>();
  std::vector<std::string_view> lhs, rhs;
  const auto namesOfRanks = [&exercise](std::span<const Rank> ranks,
                                        std::vector<std::string_view>& out) {
    out.clear();
    for (Rank r : ranks) out.push_back(exercise.names[r]);
  };
  for (const RankSet& set : run.sets) {
    namesOfRanks(set, lhs);
    record->addSchema(lhs);
  }
  for (std::size_t d = 0; d < exercise.dependencies.size(); ++d) {
    namesOfRanks(exercise.dependencies.lhs(d), lhs);
    namesOfRanks(exercise.dependencies.rhs(d), rhs);
    record->addDependency(lhs, rhs);
  }
  // These ranks count the new record's own names and can differ from those in run.sets. If U is A,
  // B, C and only A and C occur in the schemas and F, C has rank 2 in the exercise but 1 here.
  // Ranking comes before the move, which leaves `record` null.
  run.decompositionRanked = rankRecord(*record);
  run.decomposition = std::move(record);
  std::vector<char> held(exercise.names.size(), 0);
  for (const RankSet& set : run.sets) {
    for (Rank r : set) held[r] = 1;
  }
  for (std::size_t r = 0; r < held.size(); ++r) {
    if (held[r] == 0) run.uncovered.push_back(static_cast<Rank>(r));
  }
  run.requirements =
      checkAnswer(*run.decomposition, run.decompositionRanked, requirements, budget, false);
  // A name of U that neither a schema nor F holds is unknown to the chase: no join gives it back.
  for (RequirementAnswer& a : run.requirements) {
    if (a.requirement == Requirement::kLossless && !run.uncovered.empty()) {
      a.holds = false;
      a.reasons = {"no schema holds " + namesText(exercise, run.uncovered)};
    }
  }
  for (std::size_t i = 0; i < run.sets.size(); ++i) {
    for (std::size_t j = 0; j < run.sets.size(); ++j) {
      const bool same = run.sets[i] == run.sets[j];
      // Each schema is noted at most once, with the first schema that contains it. Of two equal
      // schemas only the later is noted: for equal sets 0 and 1 the pair is (1, 0), not (0, 1) as
      // well.
      if (i != j && isSubset(run.sets[i], run.sets[j]) && (!same || j < i)) {
        run.inside.emplace_back(i, j);
        break;
      }
    }
  }
  GradeSummary& summary = run.decompositionSummary;
  // Covering U counts as one part and each decided requirement as another. Full cover with
  // lossless holding and preserving failing adds two to right and one to wrong. An undecided
  // requirement adds to neither and clears `decided`.
  ++(run.uncovered.empty() ? summary.right : summary.wrong);
  for (const RequirementAnswer& a : run.requirements) {
    if (!a.holds) {
      summary.decided = false;
    } else {
      ++(*a.holds ? summary.right : summary.wrong);
    }
  }
}

std::string gradeAnswer(const RankedRecord& exercise, GradeKind kind, std::string_view names,
                        std::string_view answer, std::string_view answerName, std::uint64_t budget,
                        std::span<const Requirement> requirements, GradeRun& run) {
  run.kind = kind;
  run.budget = budget;
  const std::string file(answerName);
  const auto atLine = [&file](std::size_t line, const std::string& what) {
    return file + ": line " + std::to_string(line) + ": " + what;
  };
  std::string message;
  if (gradeKindTakesNames(kind)) {
    std::vector<std::string_view> start;
    LineParser().splitNames(names, start);
    std::optional<RankSet> ranks = ranksOf(exercise, start, message);
    if (!ranks) {
      return (kind == GradeKind::kClosure ? "the set to close: " : "the schema: ") + message;
    }
    run.start = std::move(*ranks);
  }
  const std::size_t width = exercise.names.size();
  if (kind == GradeKind::kNormalForms) {
    message = readForms(answer, file, run);
    if (!message.empty()) return message;
    run.analyses = normalFormsAnswer(exercise, budget);
    run.formsGrade = gradeNormalForms(exercise.dependencies, width, run.analyses, run.forms);
    return {};
  }
  // A set of dependencies may be empty, written as the empty line that ends the schemas; no
  // other answer is, and an empty file is no answer at all.
  const bool dependencies = isDependencyKind(kind);
  // A lone newline is thus a valid empty set of dependencies, while for closure, keys and
  // decomposition it is refused.
  if (answer.empty() ||
      (!dependencies && answer.find_first_not_of('\n') == std::string_view::npos)) {
    return file + ": the answer is empty";
  }
  // Dependencies need no empty line before them: without one, the answer reads as if it began
  // with it, and the lines keep their own numbers.
  std::string shifted;
  // Stays 0 when the answer brings its own empty line. `shifted` is declared outside the branch
  // because `answer` becomes a view of it and is read afterwards.
  std::size_t shift = 0;
  if (dependencies && !answer.starts_with('\n')) {
    shifted.reserve(answer.size() + 1);
    shifted += '\n';
    shifted += answer;
    answer = shifted;
    shift = 1;
  }
  const Decomposition record = readInputText(answer, &run.warnings);
  for (InputWarning& warning : run.warnings) warning.line -= shift;
  const std::size_t schemas = record.schemaCount();
  const std::size_t firstDependencyLine = schemas + 2 - shift;
  // Together with the dependency check below, this ensures at least one schema line, which the
  // closure case needs for run.sets.front().
  if (!dependencies && schemas == 0 && record.dependencyCount() == 0) {
    return file + ": the answer is empty";
  }

  if (!dependencies) {
    if (record.dependencyCount() != 0) {
      return atLine(firstDependencyLine,
                    kind == GradeKind::kClosure ? "the closure is one line of names"
                    : kind == GradeKind::kKeys
                        ? "the keys are sets of names, one on each line, with no empty line"
                        : "a decomposition is schemas, one on each line, with no empty line");
    }
    if (kind == GradeKind::kClosure && schemas > 1) {
      return atLine(2, "the closure is one line of names");
    }
    for (std::size_t s = 0; s < schemas; ++s) {
      std::optional<RankSet> set = ranksOf(exercise, namesOf(record, record.schemaIds(s)), message);
      if (!set) return atLine(s + 1, message);
      run.sets.push_back(std::move(*set));
      run.lines.push_back(s + 1);
    }
  } else {
    for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
      const std::size_t line = firstDependencyLine + d;
      std::optional<RankSet> lhs = ranksOf(exercise, namesOf(record, record.lhsIds(d)), message);
      // The right side is looked up only if the left succeeded, so the message keeps the first
      // unknown name and testing rhs covers both sides.
      std::optional<RankSet> rhs =
          lhs ? ranksOf(exercise, namesOf(record, record.rhsIds(d)), message) : std::nullopt;
      if (!rhs) {
        // A line without an arrow arrives as one empty name on each side; reporting the empty name
        // as outside U would hide the real mistake.
        const bool noArrow = record.lhsIds(d).size() == 1 && record.rhsIds(d).size() == 1 &&
                             record.names().name(record.lhsIds(d)[0]).empty() &&
                             record.names().name(record.rhsIds(d)[0]).empty();
        return atLine(line,
                      noArrow ? "no dependency: the line is empty or holds no \"->\"" : message);
      }
      run.dependencies.add(*lhs, *rhs);
      run.lines.push_back(line);
    }
  }

  switch (kind) {
    case GradeKind::kClosure:
      run.closure = gradeClosure(exercise.dependencies, width, run.start, run.sets.front());
      break;
    case GradeKind::kKeys:
      // The reference keys are computed here under the same budget, not taken from the caller.
      run.keys =
          gradeKeys(exercise.dependencies, width, run.sets, keysAnswer(exercise, budget).keys);
      break;
    case GradeKind::kCover:
      run.grade =
          gradeDependencies(DependencyKind::kCover, exercise.dependencies, width, run.dependencies);
      break;
    case GradeKind::kCanonicalCover:
      run.grade = gradeDependencies(DependencyKind::kCanonical, exercise.dependencies, width,
                                    run.dependencies);
      break;
    case GradeKind::kEquivalent:
      run.grade = gradeDependencies(DependencyKind::kEquivalent, exercise.dependencies, width,
                                    run.dependencies);
      break;
    // Already answered by the early return above; listed so that the switch names every kind.
    case GradeKind::kNormalForms:
      break;
    case GradeKind::kDecomposition:
      gradeDecomposition(exercise, requirements, budget, run);
      break;
    case GradeKind::kProjection: {
      // The exercise's dependencies are first projected onto the schema in `start`, within the
      // budget, and the answer is then graded against that result. Both stay in the run.
      DependencyClosure closure(exercise.dependencies, width);
      WorkBudget work{budget, 0};
      run.projection = projectDependencies(closure, run.start, work);
      run.projectionGrade = gradeProjection(exercise.dependencies, width, run.start, run.projection,
                                            run.dependencies);
      break;
    }
  }
  return {};
}

}  // namespace fdp
