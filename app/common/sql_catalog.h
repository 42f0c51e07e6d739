// Schemas read from SQL: the CREATE TABLE and CREATE INDEX statements of a text are executed in
// an in-memory SQLite database that may do nothing else, and its catalog becomes a record: one
// schema per table (its columns), one dependency per key (PRIMARY KEY, UNIQUE). The types here
// need no SQLite; only readSqlCatalog does (library fdp_app_sql, native builds only).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/decomposition.h"

namespace fdp {

struct SqlForeignKey {
  std::string table;  // the referencing table
  std::vector<std::string> columns;
  std::string references;  // the referenced table, as written
  /// As written; when the reference names none, the referenced table's primary key, or nothing
  /// when that table is not in the text.
  std::vector<std::string> referencedColumns;
};

struct SqlCatalog {
  /// Schema N is table N in the order of the statements; a key K of a table gives K -> the
  /// table's other columns (none for a key that holds every column).
  Decomposition record;
  std::vector<std::string> tables;  // by schema
  std::vector<SqlForeignKey> foreignKeys;
};

/// Executes the statements of `text` one by one and reads the catalog into `catalog`. Empty when
/// every statement ran, else why the first that did not was refused, "line N: MESSAGE" (N the
/// line the statement starts on); then `catalog` is left as it was.
std::string readSqlCatalog(std::string_view text, SqlCatalog& catalog);

/// One line per foreign key: "note: foreign key: TABLE (A,B) references OTHER (X,Y)", or
/// "... references OTHER (no primary key known)".
std::string foreignKeyNotes(std::span<const SqlForeignKey> foreignKeys);

}  // namespace fdp
