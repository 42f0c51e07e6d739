#include "app/fdpreserv/report_run.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "app/common/report_text.h"
#include "model/decomposition.h"
#include "model/preservation/preservation.h"

namespace fdp {

ReportOutcome writeReport(LineReader& reader, OutputFile& output, std::size_t inputSize) {
  InputReader input(reader);
  Decomposition record;
  if (inputSize != 0) record.reserveForInput(inputSize);
  std::vector<std::string_view> lhs;
  std::vector<std::string_view> rhs;
  std::string& text = output.buffer();

  // Each line is echoed from the names just read, while they are still in the cache.
  while (input.nextSchema(lhs)) {
    appendNamesText(record.addSchema(lhs), text);
    text += '\n';
    if (!output.flushIfLarge()) return ReportOutcome::kCannotWrite;
  }
  if (input.failed()) return ReportOutcome::kCannotRead;
  text += '\n';
  if (!output.flush()) return ReportOutcome::kCannotWrite;

  while (input.nextDependency(lhs, rhs)) {
    const Decomposition::SortedSides sides = record.addDependency(lhs, rhs);
    appendNamesText(sides.lhs, text);
    text += "->";
    appendNamesText(sides.rhs, text);
    text += '\n';
    if (!output.flushIfLarge()) return ReportOutcome::kCannotWrite;
  }
  if (input.failed()) return ReportOutcome::kCannotRead;
  text += '\n';
  if (!output.flush()) return ReportOutcome::kCannotWrite;

  const std::size_t beforeVerdict = output.written();
  if (!preservesDependencies(record)) text += "nem ";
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
