#!/usr/bin/env bash
# A sheet byte for byte: fddesign exercise KIND --seed N [--size S] --format F against SHEET.
set -euo pipefail
tool=$1 expected=$2
shift 2
"$tool" exercise "$@" | cmp - "$expected"
