// fddesign discover: every minimal dependency that holds in a CSV table, written in the input
// format (so that every other command reads it back) or as JSON. Apart from the other commands,
// since only it and validate read tables; the page has it too.
#pragma once

#include <string_view>

#include "app/common/csv_table.h"
#include "app/fddesign/design_run.h"

namespace fdp {

/// Runs discover (the request's json, budget and empty) over the table. A table that cannot be
/// read, or whose names the input format cannot hold, is kMisuse with nothing in `out`; a run
/// beyond its budget is kUndecided with the right sides it finished in `out`.
DesignRun runDiscover(const DesignRequest& request, CsvTableReader& table,
                      std::string_view tablePath);

}  // namespace fdp
