/*
 * Draws a practice exercise on functional dependencies, solves it and prints both as plain text,
 * Markdown or LaTeX. An ExerciseSheet carries the state: exerciseSheet fills the drawn exercise,
 * its input text, start set and task, and then solve reads that input text back and writes the
 * solution and the lost dependencies. The two append functions only lay out a finished sheet, so
 * they never compute an answer. The option parsers return an empty string on success and the
 * message to show otherwise.
 */
#include "app/fddesign/exercise_sheet.h"

#include <charconv>

#include "app/common/input_reader.h"
#include "app/common/report_text.h"
#include "app/fddesign/design_commands.h"
#include "app/fddesign/design_text.h"
#include "model/design/cover.h"

namespace fdp {
namespace {

// Names A, B, ...: one letter each, so name order is rank order and every format shows them bare.
std::string nameOf(Rank r) { return std::string(1, static_cast<char>('A' + r)); }

// Ranks 0, 2, 3 give "A,C,D", with no blank after the comma; the empty set gives an empty string.
// Testing the text for emptiness places the commas, which works because each name is one letter
// and never empty.
std::string setOf(std::span<const Rank> ranks) {
  std::string text;
  for (Rank r : ranks) {
    if (!text.empty()) text += ',';
    text += nameOf(r);
  }
  return text;
}

// The input format: schema lines, an empty line, then dependencies. One schema of ranks 0 to 2
// with the dependency 0,1 to 2 becomes "A,B,C", an empty line and "A,B->C". solve parses this text
// again, so its layout must stay what readInputText accepts.
std::string inputOf(const Exercise& exercise) {
  std::string text;
  for (const RankSet& schema : exercise.schemas) text += setOf(schema) + "\n";
  text += '\n';
  for (std::size_t d = 0; d < exercise.dependencies.size(); ++d) {
    text += setOf(exercise.dependencies.lhs(d)) + "->" + setOf(exercise.dependencies.rhs(d)) + "\n";
  }
  return text;
}

// Only the closure task uses `start`; the other kinds ignore it.
std::string taskOf(const Exercise& exercise, std::string_view start) {
  switch (exercise.kind) {
    case ExerciseKind::kClosure:
      return "Compute the closure of {" + std::string(start) +
             "} under F, and say which dependency adds each name.";
    case ExerciseKind::kKeys:
      return "Find every candidate key of R under F.";
    case ExerciseKind::kCover:
      return "Find a minimal cover of F: one name on each right side, no left-side name that can "
             "go, no dependency that the others imply.";
    case ExerciseKind::kCanonicalCover:
      return "Find the canonical cover of F: a minimal cover with the dependencies of equal left "
             "sides merged.";
    case ExerciseKind::kEquivalent:
      return "Give a set of dependencies equivalent to F with as few names as you can.";
    case ExerciseKind::kNormalForms:
      return "Give the highest normal form (1NF, 2NF, 3NF or BCNF) of each schema under F.";
    case ExerciseKind::kDecomposition:
      return "Decompose R into schemas in BCNF with a lossless join. Which dependencies of F does "
             "your decomposition not preserve?";
  }
  return {};
}

// Solution lines beginning with "not preserved: " are the lost ones.
void solve(ExerciseSheet& sheet) {
  std::vector<InputWarning> warnings;
  // Solving starts from the text rather than from the drawn ranks, so the solution belongs to
  // exactly the input that the sheet prints. sheet.input must therefore be filled before this
  // call.
  const Decomposition record = readInputText(sheet.input, &warnings);
  const RankedRecord ranked = rankRecord(record);
  std::string& out = sheet.solution;
  switch (sheet.exercise.kind) {
    case ExerciseKind::kClosure: {
      // Every name is on the schema line, so the ranks are the exercise's own.
      std::vector<std::string_view> start;
      for (Rank r : sheet.exercise.start) start.push_back(ranked.names[r]);
      const ClosureAnswer answer = closureAnswer(ranked, start);
      appendNamesText(answer.closure, out);
      out += '\n';
      break;
    }
    case ExerciseKind::kKeys:
      for (const RankSet& key : keysAnswer(ranked, kDefaultBudget).keys.keys) {
        out += namesText(ranked, key) + "\n";
      }
      break;
    case ExerciseKind::kCover:
      appendRules(ranked, minimalCover(ranked.dependencies, ranked.names.size()).minimal, out);
      break;
    case ExerciseKind::kCanonicalCover:
    // Many sets are equivalent to F, so this kind has no single answer; the canonical cover is
    // shown as one of them.
    case ExerciseKind::kEquivalent:
      appendRules(ranked, minimalCover(ranked.dependencies, ranked.names.size()).canonical, out);
      break;
    case ExerciseKind::kNormalForms:
      for (const SchemaAnalysis& schema : normalFormsAnswer(ranked, kDefaultBudget)) {
        // One form per schema, in order, as grade reads the answer.
        out += std::string(normalFormName(schema.normalForm)) + "\n";
      }
      break;
    case ExerciseKind::kDecomposition: {
      const SynthesisAnswer answer = synthesisAnswer(record, ranked, true, kDefaultBudget);
      // The schemas alone, one on each line, as grade reads a decomposition.
      out += schemasText(answer.record);
      // Lost dependencies go to their own field, so that the solution holds nothing but schema
      // lines.
      appendLostText(answer.record, answer.lost, sheet.lost);
      break;
    }
  }
}

// The solution's lines without the decomposition's empty line and dependencies.
std::vector<std::string_view> solutionItems(const ExerciseSheet& sheet) {
  std::vector<std::string_view> items;
  std::string_view rest = sheet.solution;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // Relies on every line ending in a line feed. Without one, `end` would be npos, `end + 1`
    // would wrap to 0 and the loop would not advance.
    rest.remove_prefix(end + 1);
    if (line.empty()) break;
    items.push_back(line);
  }
  return items;
}

// With the arrow " \to ", "A,B->C" becomes "A,B \to C".
std::string arrowsIn(std::string_view line, std::string_view arrow) {
  std::string text(line);
  for (std::size_t at = text.find("->"); at != std::string::npos; at = text.find("->", at)) {
    text.replace(at, 2, arrow);
    // The search resumes behind the inserted text, so an arrow that itself held "->" would not be
    // replaced again without end.
    at += arrow.size();
  }
  return text;
}

// A lone schema is "R(A,B,C)"; among several, index 0 is "R1(A,B)" and index 1 is "R2(...)".
std::string relationOf(const Exercise& exercise, std::size_t s) {
  std::string text = "R";
  if (exercise.schemas.size() > 1) text += std::to_string(s + 1);
  text += '(';
  text += setOf(exercise.schemas[s]);
  text += ')';
  return text;
}

// True only if the whole text is one unsigned decimal number that fits 64 bits. from_chars takes
// no sign or leading blank and reports empty or overflowing text as an error; the end check turns
// down "12x", though `value` is then already 12.
bool wholeNumber(std::string_view text, std::uint64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string parseExerciseFormat(std::string_view text, ExerciseFormat& format) {
  if (text == "text") {
    format = ExerciseFormat::kText;
  } else if (text == "markdown") {
    format = ExerciseFormat::kMarkdown;
  } else if (text == "latex") {
    format = ExerciseFormat::kLatex;
  } else {
    return "--format " + std::string(text) + ": the formats are text, markdown, latex";
  }
  return {};
}

// `size` is written only on success. The range is checked on the 64-bit value, before the cast to
// size_t could cut it.
std::string parseExerciseSize(std::string_view text, std::size_t& size) {
  std::uint64_t value = 0;
  if (!wholeNumber(text, value) || value < kMinExerciseNames || value > kMaxExerciseNames) {
    return "--size " + std::string(text) + ": a size is a number of names from " +
           std::to_string(kMinExerciseNames) + " to " + std::to_string(kMaxExerciseNames);
  }
  size = static_cast<std::size_t>(value);
  return {};
}

// The number is parsed straight into `seed`, which may have changed even when a message comes
// back: "12x" leaves 12 there. Look at the message before using the seed.
std::string parseExerciseSeed(std::string_view text, std::uint64_t& seed) {
  if (!wholeNumber(text, seed)) {
    return "--seed " + std::string(text) + ": a seed is a whole number from 0 to " +
           std::to_string(UINT64_MAX);
  }
  return {};
}

std::optional<ExerciseSheet> exerciseSheet(ExerciseKind kind, std::size_t size,
                                           std::uint64_t seed) {
  ExerciseSheet sheet;
  sheet.exercise = drawExercise(kind, size, seed);
  // A draw of 0 marks that no exercise was found, so nothing else in it is used.
  if (sheet.exercise.draw == 0) return std::nullopt;
  sheet.input = inputOf(sheet.exercise);
  sheet.start = setOf(sheet.exercise.start);
  // The order matters from here: the task quotes sheet.start, and solve parses sheet.input.
  sheet.task = taskOf(sheet.exercise, sheet.start);
  solve(sheet);
  return sheet;
}

std::string noExerciseText(ExerciseKind kind, std::size_t size, std::uint64_t seed) {
  return "no draw of seed " + std::to_string(seed) + " in " + std::to_string(kExerciseTries) +
         " tries is an instructive " + exerciseKindName(kind) + " exercise of " +
         std::to_string(size) + " names; try another seed or size";
}

void appendExerciseText(const ExerciseSheet& sheet, ExercisePart part, std::string& out) {
  switch (part) {
    case ExercisePart::kExercise:
      out += sheet.input;
      return;
    case ExercisePart::kSolution:
      out += sheet.solution;
      return;
    case ExercisePart::kStart:
      out += sheet.start + "\n";
      return;
    // The start line appears for closures alone, and the lost dependencies are printed only in
    // this part, not with the solution by itself.
    case ExercisePart::kBoth:
      out += sheet.input;
      if (sheet.exercise.kind == ExerciseKind::kClosure) out += "--- start: " + sheet.start + "\n";
      out += "--- solution\n";
      out += sheet.solution;
      out += sheet.lost;
      return;
  }
}

void appendExerciseSheet(const ExerciseSheet& sheet, ExerciseFormat format, std::uint64_t seed,
                         std::string& out) {
  const Exercise& exercise = sheet.exercise;
  const bool latex = format == ExerciseFormat::kLatex;
  const std::string title = std::string("Exercise: ") + exerciseKindName(exercise.kind) +
                            " (seed " + std::to_string(seed) + ", " +
                            std::to_string(exercise.names) + " names)";
  // Inline formulas: code in Markdown, math in LaTeX.
  const auto formula = [latex](std::string_view text) {
    const char mark = latex ? '$' : '`';
    std::string shown(1, mark);
    shown += latex ? arrowsIn(text, " \\to ") : std::string(text);
    shown += mark;
    return shown;
  };
  // `environment` also picks the Markdown marker: "enumerate" numbers the items from 1, anything
  // else gets dashes. The empty line at the end separates the list from the next paragraph in both
  // formats.
  const auto list = [&](std::string_view environment, const std::vector<std::string>& items) {
    if (latex) out += "\\begin{" + std::string(environment) + "}\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (latex) {
        out += "\\item " + items[i] + "\n";
      } else {
        out += (environment == "enumerate" ? std::to_string(i + 1) + ". " : "- ") + items[i] + "\n";
      }
    }
    if (latex) out += "\\end{" + std::string(environment) + "}\n";
    out += '\n';
  };
  out += latex ? "\\section*{" + title + "}\n\n" : "# " + title + "\n\n";
  out += sheet.task + "\n\n";
  std::vector<std::string> items;
  for (std::size_t s = 0; s < exercise.schemas.size(); ++s) {
    items.push_back(formula(relationOf(exercise, s)));
  }
  out += exercise.schemas.size() == 1 ? "Relation:\n\n" : "Schemas:\n\n";
  list("itemize", items);
  items.clear();
  for (std::size_t d = 0; d < exercise.dependencies.size(); ++d) {
    items.push_back(
        formula(setOf(exercise.dependencies.lhs(d)) + "->" + setOf(exercise.dependencies.rhs(d))));
  }
  out += latex ? "Dependencies $F$:\n\n" : "Dependencies F:\n\n";
  list("enumerate", items);
  out += latex ? "\\subsection*{Solution}\n\n" : "## Solution\n\n";
  items.clear();
  for (std::string_view line : solutionItems(sheet)) {
    if (exercise.kind == ExerciseKind::kNormalForms) {
      assert(items.size() < exercise.schemas.size() && "one form per schema");
      // items.size() is the index of the schema that this line answers, since each earlier line
      // added one item. The second line, say "3NF", is thus paired with schemas[1].
      items.push_back(formula(setOf(exercise.schemas[items.size()])) + ": " + std::string(line));
    } else if (exercise.kind == ExerciseKind::kDecomposition) {
      std::string schema(1, 'R');
      // The schemas of the answer are numbered from 1 in solution order, so a first line "A,B" is
      // shown as R1(A,B).
      schema += std::to_string(items.size() + 1);
      schema += '(';
      schema += line;
      schema += ')';
      items.push_back(formula(schema));
    } else {
      items.push_back(formula(line));
    }
  }
  list("itemize", items);
  if (!sheet.lost.empty()) {
    out += "Not preserved:\n\n";
    items.clear();
    for (std::string_view rest = sheet.lost; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end + 1);
      // Keeps what follows the last blank: "not preserved: dependency 3: A,B->C" gives "A,B->C".
      // This holds because setOf's one-letter names and the arrow contain no blank.
      items.push_back(formula(line.substr(line.rfind(' ') + 1)));
    }
    list("itemize", items);
  }
}

}  // namespace fdp
