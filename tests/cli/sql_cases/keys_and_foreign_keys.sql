-- Every way a key is declared, and the ones that are no key.
CREATE TABLE author (
  author_id INTEGER PRIMARY KEY,       -- a rowid alias: no index, still the key
  pen_name TEXT UNIQUE,
  born TEXT
);
CREATE TABLE book (
  isbn TEXT,
  title TEXT,
  author_id INTEGER,
  edition INTEGER,
  PRIMARY KEY (isbn),
  UNIQUE (title, author_id, edition),
  UNIQUE (isbn),                        -- the primary key again: read once
  FOREIGN KEY (author_id) REFERENCES author
) WITHOUT ROWID;
CREATE UNIQUE INDEX book_by_title ON book (title) WHERE edition = 1;  -- partial: no key
CREATE UNIQUE INDEX book_lower ON book (lower(title));               -- an expression: no key
CREATE INDEX book_author ON book (author_id);                        -- not unique: no key
CREATE TABLE shelf (
  isbn TEXT REFERENCES book,
  room TEXT,
  place INTEGER,
  PRIMARY KEY (room, place, isbn)       -- every column: says nothing
);
CREATE UNIQUE INDEX one_copy ON shelf (isbn);
CREATE TABLE loan (
  isbn TEXT,
  reader TEXT,
  due TEXT,
  days INTEGER AS (julianday(due) - julianday('now')),  -- generated: a column too
  FOREIGN KEY (isbn, reader) REFERENCES missing_table
);
