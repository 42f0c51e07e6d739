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
    commands="closure, keys, cover, normal-forms, synthesize, check, validate, discover"
    expect 2 "unknown command \"keyz\"; the commands are $commands" -- keyz in.txt
    expect 2 "unknown command \"bogus\"; the commands are $commands" -- --json bogus in.txt ;;
  unknown_option)
    expect 2 "unknown option \"--jsn\"; usage: fddesign keys [--json] [--budget N] infile.txt" \
      -- keys --jsn in.txt
    expect 2 "unknown option \"--stirct\"; usage: fddesign closure [--json] infile.txt names" \
      -- --stirct closure in.txt A ;;
  missing_operand)
    expect 2 "usage: fddesign keys [--json] [--budget N] infile.txt" -- keys
    expect 2 "usage: fddesign closure [--json] infile.txt names" -- closure in.txt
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
  validate_misuse)
    printf 'A,B\n1,2\n' > table.csv
    printf 'A,B\n1,2\n\x00\n' > nul.csv
    validate="usage: fddesign validate [--json] [--null-distinct] table.csv infile.txt"
    expect 2 "$validate" -- validate table.csv
    expect 2 "unexpected argument \"more\"; $validate" -- validate table.csv in.txt more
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
