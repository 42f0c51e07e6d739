/*
 * Reads SQL table definitions into a catalog and checks its parts as text: the schemas and the
 * dependencies that keys give, the table names, the notes on foreign keys, and the message for a
 * statement that is refused.
 */
#include "app/common/sql_catalog.h"

#include <gtest/gtest.h>

#include <string>

#include "app/common/report_text.h"

namespace fdp {
namespace {

TEST(SqlCatalogTest, KeysBecomeDependenciesOnTheirTable) {
  struct Case {
    const char* name;
    const char* sql;
    const char* schemas;
    const char* dependencies;
  };
  // A key determines the columns outside it, so the key (y, x) of x, y, z gives "x,y->z", and a
  // key of every column leaves nothing to write. The primary key comes first even when a unique
  // column is declared before it.
  const Case cases[] = {
      {"rowid alias", "CREATE TABLE t (id INTEGER PRIMARY KEY, b, a);", "a,b,id\n", "id->a,b\n"},
      {"composite key", "CREATE TABLE t (x, y, z, PRIMARY KEY (y, x));", "x,y,z\n", "x,y->z\n"},
      {"primary key, then unique ones as declared",
       "CREATE TABLE t (a UNIQUE, b PRIMARY KEY, c, d, UNIQUE (d, c));", "a,b,c,d\n",
       "b->a,c,d\na->b,c,d\nc,d->a,b\n"},
      {"a key declared twice is read once", "CREATE TABLE t (a PRIMARY KEY UNIQUE, b, UNIQUE (a));",
       "a,b\n", "a->b\n"},
      {"without rowid", "CREATE TABLE t (a, b, PRIMARY KEY (b)) WITHOUT ROWID;", "a,b\n", "b->a\n"},
      {"a key of every column says nothing", "CREATE TABLE t (a, b, PRIMARY KEY (a, b));", "a,b\n",
       ""},
      {"a unique index is a key", "CREATE TABLE t (a, b); CREATE UNIQUE INDEX i ON t (b);", "a,b\n",
       "b->a\n"},
      {"partial, expression and plain indexes are none",
       "CREATE TABLE t (a, b); CREATE UNIQUE INDEX i ON t (a) WHERE b > 0;"
       "CREATE UNIQUE INDEX j ON t (lower(a)); CREATE INDEX k ON t (b);",
       "a,b\n", ""},
      {"a generated column is a column", "CREATE TABLE t (a PRIMARY KEY, b, c AS (b + 1));",
       "a,b,c\n", "a->b,c\n"},
      {"tables in order, a name shared",
       "CREATE TABLE z (k PRIMARY KEY, v); CREATE TABLE a (k, w, PRIMARY KEY (w));", "k,v\nk,w\n",
       "k->v\nw->k\n"},
      {"names byte for byte",
       "CREATE TABLE \"q\"\"t\" (\"a\"\"b\" PRIMARY KEY, [x y], `\xff`, \"\");", ",a\"b,x y,\xff\n",
       "a\"b->,x y,\xff\n"},
      {"no table", "-- nothing\n;;", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh catalog for each case, so that no tables of an earlier one show up in the text.
    SqlCatalog catalog;
    // An empty string means success; otherwise the result is the message, which the failed check
    // then prints.
    ASSERT_EQ(readSqlCatalog(c.sql, catalog), "");
    EXPECT_EQ(schemasText(catalog.record), c.schemas);
    EXPECT_EQ(dependenciesText(catalog.record), c.dependencies);
  }
}

TEST(SqlCatalogTest, ForeignKeysAreReportedAsDeclared) {
  SqlCatalog catalog;
  ASSERT_EQ(readSqlCatalog("CREATE TABLE p (x, y, PRIMARY KEY (y, x));\n"
                           "CREATE TABLE c (a REFERENCES p (y), b, d,\n"
                           "  FOREIGN KEY (b, d) REFERENCES p,\n"
                           "  FOREIGN KEY (d) REFERENCES gone);\n",
                           catalog),
            "");
  EXPECT_EQ(catalog.tables, (std::vector<std::string>{"p", "c"}));
  // A reference without columns takes the primary key of the table it names, in declared order:
  // (y,x), not sorted as in the schema text. A table that is not defined, such as `gone`, is noted
  // and does not make the read fail.
  EXPECT_EQ(foreignKeyNotes(catalog.foreignKeys),
            "note: foreign key: c (a) references p (y)\n"
            "note: foreign key: c (b,d) references p (y,x)\n"
            "note: foreign key: c (d) references gone (no primary key known)\n");
}

// The refused text first creates `t`, which is allowed, and only then drops it. Neither may leave
// a trace, so a call takes effect as a whole or not at all. The message counts lines from the
// start of that call's text.
TEST(SqlCatalogTest, ARefusedStatementLeavesTheCatalogAsItWas) {
  SqlCatalog catalog;
  ASSERT_EQ(readSqlCatalog("CREATE TABLE kept (a);", catalog), "");
  EXPECT_EQ(readSqlCatalog("CREATE TABLE t (a);\n\n  DROP TABLE t;", catalog),
            "line 3: DROP is not allowed: only CREATE TABLE and CREATE INDEX are read");
  EXPECT_EQ(catalog.tables, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace fdp
