#!/usr/bin/env bash
# fddesign's misuse and failure scenarios: each checks the exit status, the exact standard error
# and that nothing reached standard output.
set -euo pipefail
tool=$(realpath "$1") scenario=$2
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/scenario_common.sh"

usage="usage: fddesign COMMAND [--json] [--budget N] infile.txt ..."
printf 'A,B\n\nA->B\n' > in.txt

case $scenario in
  no_arguments)    expect 2 "$usage" -- ;;
  unknown_command)
    commands="closure, keys, cover, normal-forms, synthesize, check, grade, validate, armstrong, exercise, discover"
    expect 2 "unknown command \"keyz\"; the commands are $commands" -- keyz in.txt
    expect 2 "unknown command \"bogus\"; the commands are $commands" -- --json bogus in.txt ;;
  exercise_misuse)
    expect 2 "unknown kind \"key\" (known: closure, keys, cover, canonical-cover, equivalent, normal-forms, decomposition)" -- exercise key --seed 1
    expect 2 "--size 2: a size is a number of names from 3 to 12" -- exercise keys --seed 1 --size 2
    expect 2 "--size 13: a size is a number of names from 3 to 12" -- exercise keys --seed 1 --size 13
    expect 2 "--seed -1: a seed is a whole number from 0 to 18446744073709551615" -- exercise keys --seed -1
    expect 2 "--format html: the formats are text, markdown, latex" -- exercise keys --seed 1 --format html
    expect 2 "--start-only: only a closure exercise has a start" -- exercise keys --seed 1 --start-only
    expect 2 "--json writes the exercise as one document; it takes no --format" -- exercise keys --seed 1 --json --format latex
    expect 2 "--exercise-only, --solution-only and --start-only keep a part of the text format" -- exercise keys --seed 1 --exercise-only --format markdown
    expect 2 "usage: fddesign exercise KIND --seed N [--size S] [--format text|markdown|latex] [--json] [--exercise-only|--solution-only|--start-only]" -- exercise keys --seed 1 --exercise-only --solution-only
    expect 2 "usage: fddesign exercise KIND --seed N [--size S] [--format text|markdown|latex] [--json] [--exercise-only|--solution-only|--start-only]" -- exercise keys ;;
  unknown_option)
    expect 2 "unknown option \"--jsn\"; usage: fddesign keys [--json] [--budget N] infile.txt" \
      -- keys --jsn in.txt
    expect 2 "unknown option \"--stirct\"; usage: fddesign closure [--json] infile.txt names" \
      -- --stirct closure in.txt A ;;
  missing_operand)
    expect 2 "usage: fddesign keys [--json] [--budget N] infile.txt" -- keys
    expect 2 "usage: fddesign closure [--json] infile.txt names" -- closure in.txt
    expect 2 "usage: fddesign armstrong [--json] [--budget N] infile.txt" -- armstrong
    expect 2 "unexpected argument \"in.txt\"; usage: fddesign keys [--json] [--budget N] infile.txt" \
      -- keys in.txt in.txt ;;
  bad_budget)
    expect 2 "usage: fddesign keys [--json] [--budget N] infile.txt" -- keys in.txt --budget ;;
  budget_rejections)
    # command and value | the one line on standard error names both the option and the value
    range="a budget is a whole number of work steps from 1 to 18446744073709551615"
    while IFS='|' read -r command value; do
      # shellcheck disable=SC2086
      expect 2 "--budget $value: $range" -- $command --budget "$value" in.txt
    done <<'TABLE'
keys|-1
keys|0
keys|x
keys|
keys|12x
keys|18446744073709551616
normal-forms|-1
synthesize --bcnf|0
check --require lossless|-7
TABLE
    expect 2 "--budget -1: $range" -- --budget=-1 keys in.txt
    # The largest budget is taken as given.
    expect_output 0 "$(printf '1 key of 2 attributes\nkey 1: {A}\nprime: A\nin every key: A\nin no key: B')" "" \
      -- keys --budget 18446744073709551615 in.txt ;;
  synthesize_without_one_form)
    synth="usage: fddesign synthesize --3nf|--bcnf [--json] [--budget N] infile.txt"
    expect 2 "$synth" -- synthesize in.txt
    expect 2 "$synth" -- synthesize --3nf --bcnf in.txt ;;
  unknown_requirement)
    check="usage: fddesign check --require preserving,lossless,2nf,3nf,bcnf [--json] [--budget N] infile.txt"
    known="(known: preserving, lossless, 2nf, 3nf, bcnf)"
    expect 2 "--require: unknown requirement \"4nf\" $known" -- check --require 4nf in.txt
    expect 2 "--require: unknown requirement \"lossles\" $known" -- check --require 3nf,lossles in.txt
    expect 2 "--require: unknown requirement \"\" $known" -- check --require "" in.txt
    # The relation is checked when it is stated, never asked for, in any case.
    for word in relation Relation; do
      expect 2 "--require: unknown requirement \"$word\" $known" -- check --require "$word" in.txt
    done
    expect 2 "$check" -- check in.txt ;;
  requirements_in_any_case)
    expect_output 0 "$(printf '3nf: holds: every schema is in 3NF\nbcnf: holds: every schema is in BCNF')" "" \
      -- check --require 3NF,Bcnf,3nf in.txt ;;
  missing_input)
    expect 2 "cannot open this file: missing.txt: no such file" -- cover missing.txt
    expect 2 "cannot open this file: in.txt/x: no such file" -- keys in.txt/x ;;
  input_is_directory)
    mkdir dir
    expect 2 "cannot open this file: dir: is a directory" -- keys dir
    expect 2 "cannot open this file: dir: is a directory" -- keys --json dir ;;
  read_error)
    # Reading the start of a process's own memory fails with an I/O error.
    expect 2 "cannot read this file: /proc/self/mem" -- normal-forms /proc/self/mem ;;
  write_error)
    for command in "cover" "keys --json" "synthesize --3nf"; do
      status=0
      # shellcheck disable=SC2086
      "$tool" $command in.txt >/dev/full 2>stderr || status=$?
      [[ $status -eq 2 ]] || fail "$command: exit status $status, expected 2"
      printf 'cannot write standard output\n' | cmp -s - stderr || fail "stderr: $(cat stderr)"
    done ;;
  help_and_version)
    for args in --help "keys --help" "synthesize --help" "check --help" --version; do
      status=0
      # shellcheck disable=SC2086
      "$tool" $args >stdout 2>stderr || status=$?
      [[ $status -eq 0 && ! -s stderr ]] || fail "$args: status $status, stderr $(cat stderr)"
      case $args in
        --help) grep -q "normal-forms" stdout || fail "$args: no command list" ;;
        "synthesize --help") grep -q -- "--bcnf" stdout || fail "$args: no --bcnf" ;;
        "check --help") grep -q -- "--require" stdout || fail "$args: no --require" ;;
        --version) [[ $(cat stdout) =~ ^fddesign\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
                     fail "--version: $(cat stdout)" ;;
      esac
    done ;;
  check_fails_with_status_one)
    printf 'A\nB\n\nA->B\n' > lossy.txt
    status=0
    "$tool" check --require lossless lossy.txt >stdout 2>stderr || status=$?
    [[ $status -eq 1 && ! -s stderr ]] || fail "status $status, stderr $(cat stderr)"
    grep -q "^lossless: fails: " stdout || fail "$(cat stdout)" ;;
  strict_windows_line_endings)
    # Saved with Windows line endings, the empty line is no longer empty: the dependencies read
    # as schemas and nothing is lost. --strict turns the reader's notes into a failure.
    printf 'A,B\r\nB,C\r\n\r\nA->B\r\nC->A\r\n' > crlf.txt
    note="the line ends in a carriage return, which is part of its last name (a Windows line ending?)"
    arrow='a schema line holds "->": is the empty line between the schemas and the dependencies missing?'
    warnings=$(printf 'warning: line %s\n' "1: $note" "2: $note" "3: $note" "4: $note" "4: $arrow" \
      "5: $note" "5: $arrow")
    expect_output 0 "preserving: holds: every dependency is preserved" "$warnings" \
      -- check --require preserving crlf.txt
    stop="--strict: stopped at the warnings above"
    expect 2 "$warnings"$'\n'"$stop" -- check --strict --require preserving crlf.txt
    expect 2 "$warnings"$'\n'"$stop" -- --strict --json check --require preserving crlf.txt
    expect 2 "$warnings"$'\n'"$stop" -- keys --strict crlf.txt
    # Without a note, --strict changes nothing.
    printf 'A,B\nB,C\n\nA->B\nC->A\n' > lf.txt
    expect_output 1 "preserving: fails: dependency 2 (C->A) is not preserved" "" \
      -- check --strict --require preserving lf.txt ;;
  relation_missing_name)
    # D is in no dependency, so without the relation nothing shows that the schemas dropped it.
    printf 'A,B\nB,C\n\nB->C\n' > dropped.txt
    expect_output 0 "lossless: holds: row 1 (schema 1) of the chase becomes fully distinguished" "" \
      -- check --require lossless dropped.txt
    expect_output 1 "$(printf 'relation: fails: no schema holds D,E\nlossless: fails: no schema holds D,E')" "" \
      -- check --require lossless --relation A,B,C,D,E dropped.txt
    # The relation is checked whatever is required.
    expect_output 1 "$(printf 'relation: fails: no schema holds D\n3nf: holds: every schema is in 3NF')" "" \
      -- check --relation D,C,B,A --require 3nf dropped.txt
    expect_output 0 "$(printf 'relation: holds: every name of the relation is in a schema\n3nf: holds: every schema is in 3NF')" "" \
      -- check --relation A,B,C --require 3nf dropped.txt ;;
  relation_outside_name)
    printf 'A,B\nB,C\n\nA->B\n' > dropped.txt
    for command in "check --require lossless" keys cover normal-forms "synthesize --3nf"; do
      # shellcheck disable=SC2086
      expect 2 "--relation: names in the input but not in the relation: B,C" \
        -- $command --relation A,D dropped.txt
    done
    expect 2 "--relation: names in the input but not in the relation: A,B,C" \
      -- closure --relation "" dropped.txt A ;;
  closure_names_not_in_u)
    expect_output 0 "closure of {A,b,c}: {A,B,b,c}"$'\n'"  dependency 1: A->B adds {B}" \
      "warning: not in U: b,c" -- closure in.txt b,c,A
    # With the relation stated, U is the relation.
    expect_output 0 "closure of {C,x}: {C,x}" "warning: not in U: x" \
      -- closure --relation A,B,C in.txt x,C ;;
  from_sql_rejected_statement)
    # The message is SQLite's; the line is where the statement starts, past blanks and comments.
    printf 'CREATE TABLE a (x);\n\n/* next:\n */ -- the typo\n  CRATE TABLE b (y);\n' > typo.sql
    expect 2 'cannot read this SQL: typo.sql: line 5: near "CRATE": syntax error' \
      -- keys --from-sql typo.sql
    printf 'CREATE TABLE a (x);\nCREATE TABLE b (\n  y,\n  y\n);\n' > twice.sql
    expect 2 "cannot read this SQL: twice.sql: line 2: duplicate column name: y" \
      -- --json cover --from-sql twice.sql
    printf 'CREATE TABLE a (x);\nCREATE TABLE A (y);\n' > again.sql
    expect 2 "cannot read this SQL: again.sql: line 2: table A already exists" \
      -- synthesize --3nf --sql --from-sql again.sql
    printf 'CREATE TABLE a (x);\n\nCREATE TABLE b ("\0");\n' > nul.sql
    expect 2 "cannot read this SQL: nul.sql: line 3: a NUL byte, which SQL text cannot hold" \
      -- keys --from-sql nul.sql
    expect 2 "cannot open this file: missing.sql: no such file" -- keys --from-sql missing.sql ;;
  from_sql_denied_statements)
    # statement | what the message names: nothing but CREATE TABLE and CREATE INDEX runs, and
    # nothing reaches a file.
    only="is not allowed: only CREATE TABLE and CREATE INDEX are read"
    while IFS='|' read -r statement what; do
      printf 'CREATE TABLE a (x, y);\n%s;\n' "$statement" > denied.sql
      expect 2 "cannot read this SQL: denied.sql: line 2: $what $only" -- keys --from-sql denied.sql
    done <<'TABLE'
ATTACH DATABASE 'attached.db' AS other|ATTACH
VACUUM INTO 'vacuumed.db'|this statement
PRAGMA foreign_keys = ON|PRAGMA
INSERT INTO a VALUES (1, 2)|INSERT
SELECT load_extension('x')|SELECT
CREATE TABLE b (z CHECK (load_extension(z)))|the function load_extension
CREATE TABLE b AS SELECT * FROM a|SELECT
CREATE TEMP TABLE b (z)|a temporary table or index
CREATE VIEW v AS SELECT x FROM a|CREATE VIEW
CREATE TRIGGER t AFTER INSERT ON a BEGIN DELETE FROM a; END|CREATE TRIGGER
CREATE VIRTUAL TABLE v USING fts5 (z)|CREATE VIRTUAL TABLE
DROP TABLE a|DROP
ALTER TABLE a ADD COLUMN z|ALTER TABLE
BEGIN|a transaction
REINDEX|this statement
EXPLAIN CREATE TABLE b (z)|this statement
TABLE
    [[ ! -e attached.db && ! -e vacuumed.db ]] || fail "a statement wrote a file" ;;
  from_sql_operands)
    printf 'CREATE TABLE a (x PRIMARY KEY, y);\n' > one.sql
    expect 2 'unexpected argument "in.txt": --from-sql stands instead of INFILE' \
      -- keys in.txt --from-sql one.sql
    expect 2 'unexpected argument "in.txt": --from-sql stands instead of INFILE' \
      -- closure --from-sql one.sql in.txt x
    expect 2 "usage: fddesign closure [--json] infile.txt names" -- closure --from-sql one.sql
    expect 2 "usage: fddesign keys [--json] [--budget N] infile.txt" -- keys --json
    expect 2 "--sql and --json: give one of them" -- synthesize --3nf --sql --json in.txt
    expect_output 0 "closure of {x}: {x,y}"$'\n'"  dependency 1: x->y adds {y}" "" \
      -- --from-sql one.sql closure x ;;
  sql_names_refused)
    printf 'A,a\n\nA->a\n' > case.txt
    expect 2 '--sql: schema 1 holds "A" and "a", which SQL takes as one column name' \
      -- synthesize --3nf --sql case.txt
    printf 'A\0B,C\n\nA\0B->C\n' > nul.txt
    # The message holds the name's NUL byte, which a shell string cannot: compared as a file.
    status=0
    "$tool" synthesize --bcnf --sql nul.txt >stdout 2>stderr || status=$?
    printf -- '--sql: the name "A\0B" holds a NUL byte, which no SQL identifier can hold\n' >want
    [[ $status -eq 2 && ! -s stdout ]] && cmp -s want stderr || fail "NUL: status $status, $(cat -A stderr)" ;;
  grade_misuse)
    # A wrong kind, the set a closure needs, and arguments out of place: nothing read, status 2.
    grade="usage: fddesign grade closure|keys|cover|canonical-cover|equivalent|normal-forms|projection|decomposition [--require LIST] [--json] [--budget N] exercise.txt answer.txt [names]"
    kinds="closure, keys, cover, canonical-cover, equivalent, normal-forms, projection, decomposition"
    printf 'A\n' > key.txt
    expect 2 "unknown kind \"kes\" (known: $kinds)" -- grade kes in.txt key.txt
    expect 2 "unknown kind \"\" (known: $kinds)" -- grade "" missing.txt key.txt
    expect 2 "$grade" -- grade closure in.txt key.txt
    expect 2 "$grade" -- grade projection in.txt key.txt
    expect 2 "$grade" -- grade decomposition in.txt key.txt
    expect 2 "--require is for decomposition only; $grade" -- grade keys --require bcnf in.txt key.txt
    expect 2 '--require: unknown requirement "4nf" (known: preserving, lossless, 2nf, 3nf, bcnf)' \
      -- grade decomposition --require 4nf in.txt key.txt
    expect 2 'the schema: the name "Z" is not in U' -- grade projection in.txt key.txt A,Z
    expect 2 "$grade" -- grade keys in.txt
    expect 2 "unexpected argument \"A\"; $grade" -- grade keys in.txt key.txt A
    expect 2 "cannot open this file: missing.txt: no such file" -- grade keys in.txt missing.txt
    expect 2 "cannot open this file: missing.txt: no such file" -- grade keys missing.txt key.txt
    mkdir dir
    expect 2 "cannot open this file: dir: is a directory" -- grade keys in.txt dir
    expect 2 "cannot read this file: /proc/self/mem" -- grade keys in.txt /proc/self/mem ;;
  grade_bad_answers)
    # Each message names the answer's file and, where there is one, its line.
    # answer bytes | kind | the set closed | message
    while IFS='|' read -r bytes kind names message; do
      printf "$bytes" > answer.txt
      # shellcheck disable=SC2086
      expect 2 "$message" -- grade $kind in.txt answer.txt $names
      # shellcheck disable=SC2086
      expect 2 "$message" -- grade --json $kind in.txt answer.txt $names
    done <<'TABLE'
|keys||answer.txt: the answer is empty
|cover||answer.txt: the answer is empty
|projection|A|answer.txt: the answer is empty
\n|closure|A|answer.txt: the answer is empty
\n|decomposition --require bcnf||answer.txt: the answer is empty
\n\n|keys||answer.txt: the answer is empty
A\nC\n|keys||answer.txt: line 2: the name "C" is not in U
A,B,Z\n|closure|A|answer.txt: line 1: the name "Z" is not in U
A\nB\n|closure|A|answer.txt: line 2: the closure is one line of names
A\n\nA->B\n|keys||answer.txt: line 3: the keys are sets of names, one on each line, with no empty line
A->B\nB->Z\n|equivalent||answer.txt: line 2: the name "Z" is not in U
\nA->B\nB->Z\n|cover||answer.txt: line 3: the name "Z" is not in U
A->B\n\nB->A\n|canonical-cover||answer.txt: line 2: no dependency: the line is empty or holds no "->"
A->B,\n|cover||answer.txt: line 1: the empty name is not in U
\n|normal-forms||answer.txt: the answer is empty
BCNF\n4NF\n|normal-forms||answer.txt: line 2: "4NF" is not a normal form (1NF, 2NF, 3NF or BCNF)
\nBCNF\n|normal-forms||answer.txt: line 1: "" is not a normal form (1NF, 2NF, 3NF or BCNF)
A->Z\n|projection|A,B|answer.txt: line 1: the name "Z" is not in U
A,B\n\nA->B\n|decomposition --require bcnf||answer.txt: line 3: a decomposition is schemas, one on each line, with no empty line
A,Z\n|decomposition --require bcnf||answer.txt: line 1: the name "Z" is not in U
TABLE
    expect 2 'the set to close: the name "Z" is not in U' -- grade closure in.txt in.txt A,Z ;;
  grade_answer_warnings)
    # The answer's notes name its file, before the message they explain or the answer.
    printf 'A, B\n' > spaced.txt
    expect 2 "$(printf '%s\n' 'warning: spaced.txt: line 1: the name " B" starts or ends with a blank or a tab, which is part of the name' \
      'spaced.txt: line 1: the name " B" is not in U')" -- grade keys in.txt spaced.txt
    printf 'A->B\n\n\n' > deps.txt
    expect 2 "$(printf '%s\n' 'warning: deps.txt: line 2: 2 empty lines at the end of the file read as dependencies "->"' \
      'deps.txt: line 2: no dependency: the line is empty or holds no "->"')" -- grade cover in.txt deps.txt
    printf 'A=>B\n' > arrow.txt
    expect 2 "$(printf '%s\n' 'warning: arrow.txt: line 1: no "->" in this dependency line, but "=>" looks like an arrow; the line reads as the dependency "->"' \
      'arrow.txt: line 1: no dependency: the line is empty or holds no "->"')" -- grade equivalent in.txt arrow.txt
    # A note on a line that still reads as meant: the answer is graded and the note kept;
    # --strict stops at it, with nothing on standard output.
    printf 'A-,B\n\nB->A-\n' > dash.txt
    printf 'B->A-\nA-->B\n' > dashed.txt
    note='warning: dashed.txt: line 2: the left side ends in "-", which is part of the name "A-" (as "A-->B" reads)'
    expect_output 1 "$(printf 'line 1: B->A-: right\nline 2: A-->B: wrong\n  F does not imply it: the closure of {A-} under F is {A-}\n  two rows that satisfy F and break A-->B:\nA-,B\n0,0\n0,1\nmissing: none\nsummary: 1 right, 1 wrong, 0 missing\nscore: 1/2 = 0.500\nverdict: wrong')" \
      "$note" -- grade equivalent dash.txt dashed.txt
    expect 2 "$note"$'\n''--strict: stopped at the warnings above' \
      -- grade equivalent --strict dash.txt dashed.txt ;;
  validate_misuse)
    printf 'A,B\n1,2\n' > table.csv
    printf 'A,B\n1,2\n\x00\n' > nul.csv
    validate="usage: fddesign validate [--json] [--null-distinct] table.csv infile.txt"
    expect 2 "$validate" -- validate table.csv
    expect 2 "unexpected argument \"more\"; $validate" -- validate table.csv in.txt more
    # Options that would change nothing are refused rather than ignored.
    expect 2 "--relation: validate reads every row and takes its names from the table; $validate" \
      -- --relation A validate table.csv in.txt
    expect 2 "--budget: validate reads every row and takes its names from the table; $validate" \
      -- --budget 5 validate table.csv in.txt
    expect 2 "cannot open this file: missing.csv: no such file" -- validate missing.csv in.txt
    expect 2 "cannot open this file: missing.txt: no such file" -- validate table.csv missing.txt
    expect 2 "nul.csv: line 3: a NUL byte: this is not a text table" -- validate nul.csv in.txt
    : >empty.csv
    expect 2 "empty.csv: line 1: the file is empty: no header row" -- validate --json empty.csv in.txt
    printf 'A,B,A\n' > twice.csv
    expect 2 'twice.csv: line 1: columns 1 and 3 are both named "A"' -- validate twice.csv in.txt
    # The table's fault comes after the reader's warnings, and --strict stops before the table.
    printf 'A,B\n\nA->B \n' > blank.txt
    note='warning: line 3: the name "B " starts or ends with a blank or a tab, which is part of the name'
    expect 2 "$note"$'\n''table.csv: not a column of the table: "B "' -- validate table.csv blank.txt
    expect 2 "$note"$'\n'"--strict: stopped at the warnings above" -- validate --strict table.csv blank.txt
    status=0
    "$tool" validate --help >stdout 2>stderr || status=$?
    [[ $status -eq 0 ]] && grep -q -- "--null-distinct" stdout || fail "validate --help: $(cat stdout)" ;;
  discover_misuse)
    printf 'A,B\n1,2\n' > table.csv
    discover="usage: fddesign discover [--json] [--null-distinct] [--budget N] table.csv"
    expect 2 "$discover" -- discover
    expect 2 "unexpected argument \"more\"; $discover" -- discover table.csv more
    expect 2 "--relation: discover takes its names from the table's header; $discover" \
      -- --relation A,B discover table.csv
    expect 2 "cannot open this file: missing.csv: no such file" -- discover missing.csv
    : >empty.csv
    expect 2 "empty.csv: line 1: the file is empty: no header row" -- discover --json empty.csv
    printf 'A,B\n1,2\n3\n' > ragged.csv
    expect 2 "ragged.csv: line 3: 1 field where the header has 2 fields" -- discover ragged.csv
    printf 'A,"B,C"\n1,2\n' > comma.csv
    expect 2 'comma.csv: column 2 has a comma, a line feed or "->" in its name, which the input format cannot hold' \
      -- discover comma.csv
    printf 'A,B->C\n1,2\n' > arrow.csv
    expect 2 'arrow.csv: column 2 has a comma, a line feed or "->" in its name, which the input format cannot hold' \
      -- discover arrow.csv
    header=$(seq -f 'C%g' 1 65 | paste -sd,)
    printf '%s\n' "$header" > wide.csv
    expect 2 "wide.csv: 65 columns; discover takes at most 64" -- discover wide.csv
    expect 2 "--budget 0: a budget is a whole number of work steps from 1 to 18446744073709551615" \
      -- discover --budget 0 table.csv ;;
  *) fail "unknown scenario" ;;
esac
