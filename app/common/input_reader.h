// The one way every program, test, fuzz target and benchmark reads an input: schema lines up to
// the first empty line, then dependency lines cut at their first arrow, with notes on lines that
// are well-formed but probably not what their writer meant.
// app/common: reading inputs, the report's text, the output file and the process boundary,
// shared by every program and the page.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/line_parser.h"
#include "app/common/line_reader.h"
#include "model/decomposition.h"

namespace fdp {

/// A note on a suspicious line. The input still reads exactly as written; a note only says what
/// the line probably meant.
struct InputWarning {
  enum class Kind {
    kBlankAroundName,     // a name starts or ends with a blank or a tab
    kCarriageReturn,      // a line ends in a carriage return
    kArrowInSchemaLine,   // the empty line between the sections is probably missing
    kArrowLookalike,      // a dependency line without "->" holds "→", "=>", "—>"…
    kLeftSideEndsInDash,  // as "A-->B" reads
    kTrailingEmptyLines,  // empty dependency lines at the end of the file
  };
  std::size_t line = 0;  // counting from 1
  Kind kind = Kind::kBlankAroundName;
  std::string message;  // without the line number

  friend bool operator==(const InputWarning&, const InputWarning&) = default;
};

class InputReader {
 public:
  /// Lines of one kind beyond this many are summed up in one last note of that kind.
  static constexpr std::size_t kWarningsPerKind = 100;

  explicit InputReader(LineReader& lines) : lines_(lines) {}

  /// Splits the next schema line into its names (in text order, repeats kept, viewing the line).
  /// False at the first empty line, at the end of the input and after a read error.
  bool nextSchema(std::vector<std::string_view>& names);
  /// Splits the next dependency line at its first arrow into the names of both sides. False at
  /// the end of the input and after a read error. Call once nextSchema has returned false.
  bool nextDependency(std::vector<std::string_view>& lhs, std::vector<std::string_view>& rhs);
  /// True once a read has failed; the lines before it were delivered.
  bool failed() const { return lines_.failed(); }
  /// The notes so far, in line order; complete once nextDependency has returned false.
  const std::vector<InputWarning>& warnings() const { return warnings_; }

 private:
  void noteNames(std::string_view line, const std::vector<std::string_view>& lhs,
                 const std::vector<std::string_view>* rhs);
  bool noteBlanks(const std::vector<std::string_view>& names);
  void noteLine(std::string_view line);
  void note(InputWarning::Kind kind, std::string message);
  void finish();

  LineReader& lines_;
  LineParser parser_;
  std::size_t lineNumber_ = 0;
  std::size_t firstTrailingEmpty_ = 0;  // the first of the empty lines read last, if any
  std::size_t trailingEmpty_ = 0;
  bool finished_ = false;
  std::vector<InputWarning> warnings_;
  std::array<std::size_t, 6> perKind_{};
  std::array<std::size_t, 6> firstOmitted_{};
};

/// Reads a whole input into the record. False after a read error; what was read before it is in
/// the record. The notes go to `warnings` when it is given.
bool readInput(LineReader& lines, Decomposition& record,
               std::vector<InputWarning>* warnings = nullptr);

/// The notes as the programs write them on standard error: "warning: line N: ..." each, NUL
/// bytes of the names included.
std::string warningText(std::span<const InputWarning> warnings);

/// What --strict writes after the notes, when there are any, before it stops the run.
inline constexpr std::string_view kStrictStop = "--strict: stopped at the warnings above";

/// Reads an input held in memory.
Decomposition readInputText(std::string_view text, std::vector<InputWarning>* warnings = nullptr);

}  // namespace fdp
