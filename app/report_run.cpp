/*
 * Turns the input into a report in one pass: schema lines up to the first empty line, then
 * dependency lines, then the verdict. The record gets the output's own buffer to append to, and
 * that buffer is flushed after each section and whenever it grows large.
 */
#include "app/report_run.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/line_parser.h"
#include "model/decomposition.h"

namespace fdp {

ReportOutcome writeReport(LineReader& reader, OutputFile& output, std::size_t inputSize) {
  const LineParser parser;
  Decomposition record;
  if (inputSize != 0) record.reserveForInput(inputSize);
  std::vector<std::string_view> lhs;
  std::vector<std::string_view> rhs;
  std::string_view line;
  std::string& text = output.buffer();

  while (reader.next(line) && !line.empty()) {
    parser.splitNames(line, lhs);
    record.addSchema(lhs, text);
    text += '\n';
    if (!output.flushIfLarge()) return ReportOutcome::kCannotWrite;
  }
  // The loop ends on a read failure as well as on the empty line, so this check stops a partly
  // read input from getting a verdict.
  if (reader.failed()) return ReportOutcome::kCannotRead;
  text += '\n';
  if (!output.flush()) return ReportOutcome::kCannotWrite;

  while (reader.next(line)) {
    parser.splitNames(parser.rightSide(line), rhs);
    parser.splitNames(parser.leftSide(line), lhs);
    record.addDependency(lhs, rhs, text);
    text += '\n';
    if (!output.flushIfLarge()) return ReportOutcome::kCannotWrite;
  }
  if (reader.failed()) return ReportOutcome::kCannotRead;
  text += '\n';
  if (!output.flush()) return ReportOutcome::kCannotWrite;

  // The flush above emptied the buffer, so only the verdict line follows this mark.
  const std::size_t beforeVerdict = output.written();
  if (!record.preservesDependencies()) text += "nem ";
  text += "fuggosegorzo\n";
  if (!output.flush()) {
    // A short write can stop anywhere in the verdict line, even just before its line feed.
    output.cutTo(beforeVerdict);
    return ReportOutcome::kCannotWrite;
  }
  if (!output.close()) return ReportOutcome::kCannotWrite;
  return ReportOutcome::kWritten;
}

}  // namespace fdp
