// fddesign validate: the input's dependencies checked against a CSV table in one pass over its
// rows. Apart from the dispatch, since only the programs read tables (the page has no libcsv).
#pragma once

#include <span>
#include <string_view>

#include "app/common/csv_table.h"
#include "app/common/input_reader.h"
#include "app/fddesign/design_run.h"
#include "model/decomposition.h"

namespace fdp {

/// Runs validate (the request's json, strict and empty) over the record that the reader built
/// with these warnings and over the table. A table that cannot be read is kMisuse, its notes
/// "PATH: line N: why", nothing in `out`; a dependency that fails is kRequirementFails.
DesignRun runValidate(const DesignRequest& request, const Decomposition& record,
                      std::span<const InputWarning> warnings, CsvTableReader& table,
                      std::string_view tablePath);

}  // namespace fdp
