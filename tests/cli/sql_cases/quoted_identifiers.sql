CREATE TABLE "we""ird" (
  "a b" PRIMARY KEY,
  [select],
  `x,y`,
  "",
  "ÿþ" UNIQUE,
  "Ã©tÃ©"
);
-- "A B" is not "a b": across tables, names are compared byte for byte
CREATE TABLE t2 ("A B" PRIMARY KEY, "a""b");
