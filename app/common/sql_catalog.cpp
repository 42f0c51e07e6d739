/*
 * Runs the statements of an SQL text one by one in an in-memory SQLite database, then reads
 * tables, keys and foreign keys back from its catalog. While a statement is compiled, the
 * authorizer notes in a shared Guard whether it creates something and what was refused first;
 * readSqlCatalog looks at both before it steps the statement. Once all have run, the authorizer is
 * taken off, as it would refuse the catalog queries too. Results collect in a local catalog that
 * replaces the caller's only when every read has succeeded.
 */
#include "app/common/sql_catalog.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "app/common/report_text.h"

namespace fdp {
namespace {

// sqlite3_close refuses to close a connection that still has unfinalized statements, so every
// Statement must be destroyed before its Database. Here each one lives in a loop turn or in
// eachRow, well inside the lifetime of the connection.
struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

constexpr std::string_view kOnlyCreate = ": only CREATE TABLE and CREATE INDEX are read";

// What the authorizer saw of one statement.
struct Guard {
  bool creates = false;  // it makes a table or an index of the main database
  std::string denied;    // the first action refused, for the message
};

// SQLite passes null for authorizer arguments that an action does not use, and a string_view must
// not be built from a null pointer.
std::string_view viewOf(const char* text) { return text == nullptr ? std::string_view() : text; }

std::string actionName(int action, const char* first, const char* second) {
  // A temporary table and a DROP are refused at their catalog row, before their own action.
  if (viewOf(first).starts_with("sqlite_temp_")) return "a temporary table or index";
  // DROP TABLE t first asks to delete from sqlite_master, so without this test, placed before the
  // switch, its message would say DELETE.
  if (action == SQLITE_DELETE && viewOf(first) == "sqlite_master") return "DROP";
  switch (action) {
    case SQLITE_ATTACH:
      return "ATTACH";
    case SQLITE_DETACH:
      return "DETACH";
    case SQLITE_PRAGMA:
      return "PRAGMA";
    case SQLITE_SELECT:
      return "SELECT";
    case SQLITE_INSERT:
      return "INSERT";
    case SQLITE_UPDATE:
      return "UPDATE";
    case SQLITE_DELETE:
      return "DELETE";
    case SQLITE_TRANSACTION:
      return "a transaction";
    case SQLITE_ANALYZE:
      return "ANALYZE";
    case SQLITE_ALTER_TABLE:
      return "ALTER TABLE";
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
      return "CREATE VIEW";
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
      return "CREATE TRIGGER";
    case SQLITE_CREATE_VTABLE:
      return "CREATE VIRTUAL TABLE";
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
      return "a temporary table or index";
    case SQLITE_FUNCTION:
      return "the function " + std::string(viewOf(second));
    default:
      // The codes from SQLITE_DROP_INDEX to SQLITE_DROP_VIEW are consecutive, so the range covers
      // tables, indexes, triggers and views, temporary ones included.
      if (action >= SQLITE_DROP_INDEX && action <= SQLITE_DROP_VIEW) return "DROP";
      return "this statement";
  }
}

// Allows what CREATE TABLE and CREATE INDEX need in the main database (writing its catalog,
// reading the columns a constraint names, resolving the functions of a CHECK or an index
// expression without calling them) and denies everything else.
int authorize(void* data, int action, const char* first, const char* second, const char* database,
              const char* /*trigger*/) {
  Guard& guard = *static_cast<Guard*>(data);
  const bool inMain = viewOf(database) == "main";
  const std::string_view table = viewOf(first);
  switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
      if (inMain) {
        // Only a mark: the same statement can still be denied by a later callback. CREATE TABLE t
        // AS SELECT ... sets it and is then refused for its SELECT, an action that falls to the
        // default case.
        guard.creates = true;
        return SQLITE_OK;
      }
      break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
      if (inMain && (table == "sqlite_master" || table == "sqlite_schema")) return SQLITE_OK;
      break;
    case SQLITE_READ:
    // CREATE INDEX asks for SQLITE_REINDEX when it fills the new index. A REINDEX statement of its
    // own gets through here as well, but it never sets `creates`, so readSqlCatalog turns it away
    // before it is stepped.
    case SQLITE_REINDEX:
      if (inMain) return SQLITE_OK;
      break;
    case SQLITE_FUNCTION:
      if (viewOf(second) != "load_extension") return SQLITE_OK;
      break;
    default:
      break;
  }
  // SQLITE_DENY makes sqlite3_prepare_v2 fail, so the statement never runs. The first refusal is
  // kept, even if more callbacks follow, because it goes into the message.
  if (guard.denied.empty()) guard.denied = actionName(action, first, second);
  return SQLITE_DENY;
}

// A database in memory that loads no extension, attaches nothing, runs no trigger or view and
// trusts nothing in its schema.
Database openGuarded(Guard& guard) {
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
  // Owned before the result is checked: SQLite usually hands out a handle even when opening fails,
  // and that handle has to be closed too.
  Database db(raw);
  if (opened != SQLITE_OK) return nullptr;
  for (const int option : {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, SQLITE_DBCONFIG_ENABLE_TRIGGER,
                           SQLITE_DBCONFIG_ENABLE_VIEW, SQLITE_DBCONFIG_TRUSTED_SCHEMA}) {
    sqlite3_db_config(db.get(), option, 0, nullptr);
  }
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_limit(db.get(), SQLITE_LIMIT_ATTACHED, 0);
  // The connection keeps this address and writes through it during each compile, so the Guard has
  // to outlive the use of the connection and must not move.
  sqlite3_set_authorizer(db.get(), authorize, &guard);
  return db;
}

// The first byte of the next statement: past blanks and comments, as SQLite's tokenizer skips
// them.
const char* statementStart(const char* at, const char* end) {
  while (at < end) {
    const char c = *at;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      ++at;
    } else if (c == '-' && end - at > 1 && at[1] == '-') {
      // Stops on the line feed, which the next turn skips as a blank; without one the comment runs
      // to `end`.
      at = std::find(at, end, '\n');
    } else if (c == '/' && end - at > 1 && at[1] == '*') {
      const std::string_view rest(at + 2, static_cast<std::size_t>(end - at - 2));
      const std::size_t close = rest.find("*/");
      at = close == std::string_view::npos ? end : at + 2 + close + 2;
    } else {
      break;
    }
  }
  return at;
}

std::string lineMessage(std::size_t line, std::string_view message) {
  return "line " + std::to_string(line) + ": " + std::string(message);
}

std::string columnText(sqlite3_stmt* statement, int column) {
  // The text is asked for before its byte count, so that the count refers to the UTF-8 form.
  // SQLite owns the buffer only until the next step, hence the copy in the return value; SQL NULL
  // becomes an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// Runs a catalog query with the table as its one parameter, calling row(statement) per row.
template <class Row>
bool eachRow(sqlite3* db, const char* query, std::string_view table, Row row) {
  // False means that the query did not compile or stopped before SQLITE_DONE. Rows seen before
  // such a stop have already been passed to `row`, so callers collect into locals or into a
  // catalog that is dropped on failure.
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, query, -1, &raw, nullptr) != SQLITE_OK) return false;
  const Statement statement(raw);
  // The query that lists the tables has no parameter and passes an empty name, so there is nothing
  // to bind.
  if (sqlite3_bind_parameter_count(raw) > 0) {
    sqlite3_bind_text(raw, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  }
  int stepped = SQLITE_ROW;
  while ((stepped = sqlite3_step(raw)) == SQLITE_ROW) row(raw);
  return stepped == SQLITE_DONE;
}

std::vector<std::string_view> viewsOf(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

// The columns of the table's primary key in key order; none when it has none or is not there.
bool readPrimaryKey(sqlite3* db, std::string_view table, std::vector<std::string>& columns) {
  std::vector<std::pair<int, std::string>> primary;
  // pk is the column's position in the key, counted from 1, and 0 outside it. For t(a, b, PRIMARY
  // KEY (b, a)) the rows are (2, a) and (1, b); sorting the pairs gives b, a. A table that does
  // not exist yields no rows, which counts as success with no columns.
  if (!eachRow(db, "SELECT pk, name FROM pragma_table_info(?1, 'main') WHERE pk > 0", table,
               [&](sqlite3_stmt* s) {
                 primary.emplace_back(sqlite3_column_int(s, 0), columnText(s, 1));
               })) {
    return false;
  }
  std::sort(primary.begin(), primary.end());
  for (auto& [position, name] : primary) columns.push_back(std::move(name));
  return true;
}

// The table's keys: its primary key, then each UNIQUE constraint or unique index over columns
// alone (not partial), in the order declared, each column set once.
bool readKeys(sqlite3* db, const std::string& table, std::vector<std::vector<std::string>>& keys) {
  // The first slot is for the primary key, so it stays ahead of the other keys; it is removed
  // again when the table has none. The key comes from the column list and not from the index list,
  // because an INTEGER PRIMARY KEY has no index of its own.
  std::vector<std::vector<std::string>> found(1);
  if (!readPrimaryKey(db, table, found.front())) return false;
  if (found.front().empty()) found.clear();
  std::vector<std::string> indexes;
  // SQLite numbers the newest index 0, so descending seq is the order of declaration. Indexes of
  // origin 'pk' are left out, as that key has been read already.
  if (!eachRow(db,
               "SELECT name FROM pragma_index_list(?1, 'main') "
               "WHERE \"unique\" AND origin <> 'pk' AND NOT partial ORDER BY seq DESC",
               table, [&](sqlite3_stmt* s) { indexes.push_back(columnText(s, 0)); })) {
    return false;
  }
  for (const std::string& index : indexes) {
    std::vector<std::string> columns;
    bool onColumns = true;
    if (!eachRow(db, "SELECT cid, name FROM pragma_index_info(?1, 'main') ORDER BY seqno", index,
                 [&](sqlite3_stmt* s) {
                   // A negative cid stands for an expression or the rowid, not a column. One such
                   // part, as in a unique index on (a, lower(b)), discards the whole index, since
                   // it says nothing about the columns alone.
                   if (sqlite3_column_int(s, 0) < 0) onColumns = false;
                   columns.push_back(columnText(s, 1));
                 })) {
      return false;
    }
    if (onColumns && !columns.empty()) found.push_back(std::move(columns));
  }
  // Keys are compared as sorted copies, because UNIQUE (a, b) and UNIQUE (b, a) would give the
  // same dependency twice. The first one found stays, with its columns in their own order.
  for (std::vector<std::string>& key : found) {
    std::vector<std::string> sorted = key;
    std::sort(sorted.begin(), sorted.end());
    const bool repeat = std::any_of(keys.begin(), keys.end(), [&](std::vector<std::string> k) {
      std::sort(k.begin(), k.end());
      return k == sorted;
    });
    if (!repeat) keys.push_back(std::move(key));
  }
  return true;
}

bool readForeignKeys(sqlite3* db, const std::string& table, std::vector<SqlForeignKey>& out) {
  std::vector<SqlForeignKey> found;
  int current = -1;
  // There is one row per column pair, and the ordering keeps rows of one id together, so a change
  // of id starts a new key. FOREIGN KEY (a, b) REFERENCES p (x, y) arrives as two rows and becomes
  // one entry with {a, b} and {x, y}. Ids count from the newest key, so descending order is that
  // of declaration.
  if (!eachRow(db,
               "SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?1, 'main') "
               "ORDER BY id DESC, seq",
               table, [&](sqlite3_stmt* s) {
                 if (found.empty() || sqlite3_column_int(s, 0) != current) {
                   current = sqlite3_column_int(s, 0);
                   found.push_back({table, {}, columnText(s, 1), {}});
                 }
                 found.back().columns.push_back(columnText(s, 2));
                 // "to" is NULL when the REFERENCES clause names no columns; the list then stays
                 // empty for the loop below to fill.
                 if (sqlite3_column_type(s, 3) != SQLITE_NULL) {
                   found.back().referencedColumns.push_back(columnText(s, 3));
                 }
               })) {
    return false;
  }
  // By now every statement has run, so a reference to the table itself or to one created later in
  // the text also finds its primary key.
  for (SqlForeignKey& key : found) {
    if (key.referencedColumns.empty() &&
        !readPrimaryKey(db, key.references, key.referencedColumns)) {
      return false;
    }
  }
  out.insert(out.end(), std::make_move_iterator(found.begin()),
             std::make_move_iterator(found.end()));
  return true;
}

bool readCatalog(sqlite3* db, SqlCatalog& catalog) {
  if (!eachRow(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid", {},
               [&](sqlite3_stmt* s) { catalog.tables.push_back(columnText(s, 0)); })) {
    return false;
  }
  for (const std::string& table : catalog.tables) {
    // Generated columns are columns too; hidden ones belong to virtual tables only.
    std::vector<std::string> columns;
    if (!eachRow(db,
                 "SELECT name FROM pragma_table_xinfo(?1, 'main') WHERE hidden <> 1 ORDER BY cid",
                 table, [&](sqlite3_stmt* s) { columns.push_back(columnText(s, 0)); })) {
      return false;
    }
    // Added for every table, with or without keys, in the same order as catalog.tables, so that
    // schema numbers and table positions agree.
    catalog.record.addSchema(viewsOf(columns));
    std::vector<std::vector<std::string>> keys;
    if (!readKeys(db, table, keys)) return false;
    // For t(a, b, c) with PRIMARY KEY (a) and UNIQUE (b, c) this adds a -> b, c and b, c -> a. A
    // key over all three columns leaves `rest` empty and adds nothing.
    for (const std::vector<std::string>& key : keys) {
      std::vector<std::string_view> rest;
      for (const std::string& column : columns) {
        if (std::find(key.begin(), key.end(), column) == key.end()) rest.push_back(column);
      }
      if (!rest.empty()) catalog.record.addDependency(viewsOf(key), rest);
    }
    if (!readForeignKeys(db, table, catalog.foreignKeys)) return false;
  }
  return true;
}

}  // namespace

std::string readSqlCatalog(std::string_view text, SqlCatalog& catalog) {
  // SQLite stops reading at a NUL byte, so whatever follows it would be dropped without a word.
  // The line is one more than the line feeds before it.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    return lineMessage(
        1 + static_cast<std::size_t>(
                std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n')),
        "a NUL byte, which SQL text cannot hold");
  }
  // Lengths are passed to SQLite as int, and the terminating NUL is counted with them: size + 1
  // must still fit.
  if (text.size() >= INT_MAX) return "the text is longer than SQLite reads at once (2 GiB)";
  Guard guard;
  const Database db = openGuarded(guard);
  if (!db) return "out of memory";
  // SQLite copies the text for every statement unless it ends in a NUL byte.
  const std::string owned(text);
  const char* const begin = owned.c_str();
  const char* const end = begin + owned.size();
  const char* counted = begin;
  std::size_t line = 1;
  for (const char* at = begin; at < end;) {
    const char* start = statementStart(at, end);
    if (start == end) break;
    // Counts only from the start of the previous statement, so the text is scanned once in total
    // and line feeds inside that statement are included.
    line += static_cast<std::size_t>(std::count(counted, start, '\n'));
    counted = start;
    // Without the reset, a CREATE earlier in the text would vouch for every later statement.
    // Assigning keeps the address the authorizer was given.
    guard = Guard{};
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int prepared =
        sqlite3_prepare_v2(db.get(), start, static_cast<int>(end - start + 1), &raw, &tail);
    const Statement statement(raw);
    if (prepared != SQLITE_OK) {
      // A refusal by the authorizer gets a message that names the action; any other failure, such
      // as a syntax error, keeps SQLite's own words.
      if (!guard.denied.empty()) {
        return lineMessage(line, guard.denied + " is not allowed" + std::string(kOnlyCreate));
      }
      return lineMessage(line, sqlite3_errmsg(db.get()));
    }
    // Without progress the loop would compile the same statement for ever.
    if (tail == nullptr || tail <= start) break;
    at = tail;
    if (!statement) continue;  // a lone semicolon
    // Compiling EXPLAIN CREATE TABLE sets `creates` although stepping it would make no table, so
    // it needs the second test.
    if (!guard.creates || sqlite3_stmt_isexplain(raw) != 0) {
      return lineMessage(line, "this statement is not allowed" + std::string(kOnlyCreate));
    }
    if (sqlite3_step(raw) != SQLITE_DONE) return lineMessage(line, sqlite3_errmsg(db.get()));
  }
  // The catalog queries are SELECTs, which the authorizer denies.
  sqlite3_set_authorizer(db.get(), nullptr, nullptr);
  SqlCatalog read;
  if (!readCatalog(db.get(), read)) return sqlite3_errmsg(db.get());
  catalog = std::move(read);
  return {};
}

std::string foreignKeyNotes(std::span<const SqlForeignKey> foreignKeys) {
  std::string text;
  for (const SqlForeignKey& key : foreignKeys) {
    text += "note: foreign key: ";
    text += key.table;
    text += " (";
    // Columns appear in key order, not sorted, so that each lines up with its partner in the
    // referenced list.
    appendNamesText(viewsOf(key.columns), text);
    text += ") references ";
    text += key.references;
    if (key.referencedColumns.empty()) {
      text += " (no primary key known)\n";
      continue;
    }
    text += " (";
    appendNamesText(viewsOf(key.referencedColumns), text);
    text += ")\n";
  }
  return text;
}

}  // namespace fdp
