// fddesign's SQL: the schemas of a synthesis as CREATE TABLE statements that SQLite executes and
// --from-sql reads back as the same schemas and keys.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/core/dependency_list.h"

namespace fdp {

/// One table per schema, named r1, r2, ... in order: its columns in name order without a type,
/// its keys under F (the first in name order the PRIMARY KEY, each other one UNIQUE), and a
/// FOREIGN KEY to each other table one of whose keys it holds (the first such key; of two tables
/// that would reference each other only the later does). Names are double-quoted, a quote inside
/// doubled. Each schema's keys have `budget` to themselves; where it leaves them open, the keys
/// found are written and `notes` says so. Empty when written, else why nothing was: a name
/// holding a NUL byte, or two names of a schema that SQL takes as one (equal but for ASCII case).
std::string appendSchemasSql(const RankedRecord& input, std::span<const RankSet> schemas,
                             std::uint64_t budget, std::string& out, std::string& notes);

/// A name as an SQL identifier: in double quotes, each quote inside doubled.
void appendQuotedName(std::string_view name, std::string& out);

}  // namespace fdp
