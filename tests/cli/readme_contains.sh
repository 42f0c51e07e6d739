#!/usr/bin/env bash
# Checks that a document shows a golden output verbatim, so that its example cannot go stale.
set -euo pipefail
readme=$1 expected=$2
if [[ $(cat "$readme") != *"$(cat "$expected")"* ]]; then
  echo "$readme does not show $expected verbatim"
  exit 1
fi
