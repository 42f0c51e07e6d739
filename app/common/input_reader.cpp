/*
 * Reads schema and dependency lines from a LineReader, splits them into names and collects notes
 * on suspicious lines. readInput drives the order: nextSchema until it returns false, then
 * nextDependency until the input ends, where finish adds the closing notes and sorts them all. The
 * names are views into the reader's buffer and last only until the next line is read, so readInput
 * hands them to the record at once. A note never changes how a line is split.
 */
#include "app/common/input_reader.h"

#include <algorithm>
#include <span>

namespace fdp {
namespace {

using Kind = InputWarning::Kind;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Sequences that people type, or paste from slides, for an arrow.
constexpr std::string_view kLookalikes[] = {"\xE2\x86\x92" /* → */, "\xE2\x87\x92" /* ⇒ */, "=>",
                                            "\xE2\x80\x94>" /* —> */, "\xE2\x80\x93>" /* –> */};

std::string quoted(std::string_view name) {
  std::string text = "\"";
  text += name;
  text += '"';
  return text;
}

}  // namespace

void InputReader::note(Kind kind, std::string message) {
  // The enum's value indexes both six-element arrays, so a new Kind needs them to grow with it.
  const auto k = static_cast<std::size_t>(kind);
  // Lines past the limit are still counted, since finish reports how many were left out: with 103
  // such lines, 100 notes are stored, firstOmitted_ holds the line of the 101st, and the summary
  // says 3 more.
  if (++perKind_[k] > kWarningsPerKind) {
    // Line numbers count from 1, so 0 can stand for "none omitted yet".
    if (firstOmitted_[k] == 0) firstOmitted_[k] = lineNumber_;
    return;
  }
  warnings_.push_back({lineNumber_, kind, std::move(message)});
}

bool InputReader::noteBlanks(const std::vector<std::string_view>& names) {
  for (std::string_view name : names) {
    // The emptiness test must come first, because front() and back() are undefined on an empty
    // name.
    if (!name.empty() && (isBlank(name.front()) || isBlank(name.back()))) {
      note(Kind::kBlankAroundName, "the name " + quoted(name) +
                                       " starts or ends with a blank or a tab, which is part of "
                                       "the name");
      return true;
    }
  }
  return false;
}

void InputReader::noteNames(std::string_view line, const std::vector<std::string_view>& lhs,
                            const std::vector<std::string_view>* rhs) {
  // Most lines hold no blank at all: one quick scan spares looking at every name.
  if (line.find(' ') == std::string_view::npos && line.find('\t') == std::string_view::npos) return;
  // One note per line is enough.
  if (!noteBlanks(lhs) && rhs != nullptr) noteBlanks(*rhs);
}

void InputReader::noteLine(std::string_view line) {
  // Lines are cut at the line feed only. A line holding just a carriage return is therefore not
  // empty and does not end the schemas.
  if (!line.empty() && line.back() == '\r') {
    note(Kind::kCarriageReturn,
         "the line ends in a carriage return, which is part of its last name (a Windows line "
         "ending?)");
  }
}

bool InputReader::nextSchema(std::vector<std::string_view>& names) {
  std::string_view line;
  if (!lines_.next(line)) return false;
  ++lineNumber_;
  // The separating empty line has been consumed and counted by now, so the dependencies below it
  // keep their true line numbers.
  if (line.empty()) return false;
  parser_.splitNames(line, names);
  noteLine(line);
  if (line.find("->") != std::string_view::npos) {
    note(Kind::kArrowInSchemaLine,
         "a schema line holds \"->\": is the empty line between the schemas and the "
         "dependencies missing?");
  }
  noteNames(line, names, nullptr);
  return true;
}

bool InputReader::nextDependency(std::vector<std::string_view>& lhs,
                                 std::vector<std::string_view>& rhs) {
  std::string_view line;
  if (!lines_.next(line)) {
    finish();
    return false;
  }
  ++lineNumber_;
  const bool hasArrow = parser_.splitDependency(line, lhs, rhs);
  if (line.empty()) {
    if (trailingEmpty_++ == 0) firstTrailingEmpty_ = lineNumber_;
    return true;
  }
  trailingEmpty_ = 0;
  noteLine(line);
  if (hasArrow) {
    // back() is valid because splitNames leaves at least one name. In "A-->B" the first "->"
    // starts at the second dash, which leaves "A-" on the left.
    if (lhs.back().ends_with('-')) {
      note(Kind::kLeftSideEndsInDash, "the left side ends in \"-\", which is part of the name " +
                                          quoted(lhs.back()) + " (as \"A-->B\" reads)");
    }
  } else {
    for (std::string_view arrow : kLookalikes) {
      if (line.find(arrow) == std::string_view::npos) continue;
      note(Kind::kArrowLookalike, "no \"->\" in this dependency line, but " + quoted(arrow) +
                                      " looks like an arrow; the line reads as the dependency "
                                      "\"->\"");
      break;
    }
  }
  noteNames(line, lhs, &rhs);
  return true;
}

void InputReader::finish() {
  // The flag keeps a repeated nextDependency call at the end from adding the closing notes twice.
  // After a read error there are none, as the empty lines seen last need not be the end of the
  // file.
  if (finished_ || lines_.failed()) return;
  finished_ = true;
  if (trailingEmpty_ != 0) {
    const std::size_t at = lineNumber_;
    // note stamps its message with lineNumber_, so the number is set back for this one call and
    // restored afterwards.
    lineNumber_ = firstTrailingEmpty_;
    note(Kind::kTrailingEmptyLines,
         trailingEmpty_ == 1
             ? std::string("an empty line at the end of the file reads as the dependency \"->\"")
             : std::to_string(trailingEmpty_) +
                   " empty lines at the end of the file read as dependencies \"->\"");
    lineNumber_ = at;
  }
  for (std::size_t k = 0; k < perKind_.size(); ++k) {
    if (perKind_[k] <= kWarningsPerKind) continue;
    // Pushed directly, since note would count the summary as one more omitted line and drop it.
    warnings_.push_back({firstOmitted_[k], static_cast<Kind>(k),
                         "and " + std::to_string(perKind_[k] - kWarningsPerKind) +
                             " more lines with the same note"});
  }
  // The closing notes are appended last but belong to earlier lines. Stability keeps notes on the
  // same line in the order they were made.
  std::stable_sort(warnings_.begin(), warnings_.end(),
                   [](const InputWarning& a, const InputWarning& b) { return a.line < b.line; });
}

bool readInput(LineReader& lines, Decomposition& record, std::vector<InputWarning>* warnings) {
  InputReader input(lines);
  std::vector<std::string_view> lhs;
  std::vector<std::string_view> rhs;
  while (input.nextSchema(lhs)) record.addSchema(lhs);
  while (!input.failed() && input.nextDependency(lhs, rhs)) record.addDependency(lhs, rhs);
  // Replaces whatever the caller's vector held, and also happens after a read error, with the
  // notes made up to then.
  if (warnings != nullptr) *warnings = input.warnings();
  return !input.failed();
}

std::string warningText(std::span<const InputWarning> warnings) {
  std::string text;
  for (const InputWarning& warning : warnings) {
    text += "warning: line " + std::to_string(warning.line) + ": ";
    text += warning.message;
    text += '\n';
  }
  return text;
}

Decomposition readInputText(std::string_view text, std::vector<InputWarning>* warnings) {
  // The copied state remembers how far the text was read. A 10-byte text yields 10, then 0, which
  // LineReader takes as the end; no call returns a negative number, so the result of readInput
  // below can be ignored.
  LineReader lines([text, at = std::size_t{0}](std::span<char> buffer) mutable {
    const std::size_t n = std::min(buffer.size(), text.size() - at);
    std::copy_n(text.data() + at, n, buffer.data());
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  });
  Decomposition record;
  record.reserveForInput(text.size());
  readInput(lines, record, warnings);
  return record;
}

}  // namespace fdp
