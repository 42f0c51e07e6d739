// The report run: reads a whole input, writes its normalised report and the verdict.
#pragma once

#include "app/common/line_reader.h"
#include "app/common/output_file.h"

namespace fdp {

enum class ReportOutcome { kWritten, kCannotRead, kCannotWrite };

/// Writes the schemas, the dependencies and the verdict line, flushing as it goes and closing
/// the output at the end. The verdict is written only when everything before it was read and
/// written; after a failure nothing more is written, and a verdict line cut short by a failed
/// write is taken back where the output allows. Running out of memory throws std::bad_alloc.
/// A nonzero `inputSize` (the input's size, when known) lets the record reserve room once.
ReportOutcome writeReport(LineReader& reader, OutputFile& output, std::size_t inputSize = 0);

}  // namespace fdp
