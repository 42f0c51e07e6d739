#!/usr/bin/env bash
# Inputs whose certificates walk long acyclic paths, for measuring fdexplain's output:
#   window N     a chain A1..AN in schemas Ai,Ai+1 with Ai->Ai+1 and Ai->Ai+h, h = N/2
#   far N        the same chain asked from its far end: Ai->AN
#   sources N    N sources xj->c1 in schemas of their own, a chain c1..cN, queries xj->cN
#   hub N        the window chain with a hub on every left side: H,Ai->Ai+1, H,Ai->Ai+h
#   grid N       a sqrt(N) square grid of one-name steps, a query from every cell to the corner
#   lost N       a chain with lost queries ci,X->Y
# usage: bench/explain_shapes.sh SHAPE N
set -euo pipefail
shape=$1 n=$2
case $shape in
  window | far | hub)
    awk -v n="$n" -v shape="$shape" 'BEGIN {
      h = int(n / 2); hub = shape == "hub" ? "H," : ""
      for (i = 1; i < n; ++i) print hub "A" i ",A" (i + 1)
      print ""
      for (i = 1; i < n; ++i) print hub "A" i "->A" (i + 1)
      for (i = 1; i + 1 < n; ++i) {
        if (shape == "far") print "A" i "->A" n
        else if (i + h <= n) print hub "A" i "->A" (i + h)
      }
    }' ;;
  sources)
    awk -v n="$n" 'BEGIN {
      for (i = 1; i < n; ++i) print "c" i ",c" (i + 1)
      for (j = 1; j <= n; ++j) print "x" j ",c1"
      print ""
      for (i = 1; i < n; ++i) print "c" i "->c" (i + 1)
      for (j = 1; j <= n; ++j) print "x" j "->c1"
      for (j = 1; j <= n; ++j) print "x" j "->c" n
    }' ;;
  grid)
    awk -v n="$n" 'BEGIN {
      s = int(sqrt(n))
      for (i = 1; i <= s; ++i) for (j = 1; j <= s; ++j) {
        if (i < s) print "g" i "_" j ",g" (i + 1) "_" j
        if (j < s) print "g" i "_" j ",g" i "_" (j + 1)
      }
      print ""
      for (i = 1; i <= s; ++i) for (j = 1; j <= s; ++j) {
        if (i < s) print "g" i "_" j "->g" (i + 1) "_" j
        if (j < s) print "g" i "_" j "->g" i "_" (j + 1)
      }
      for (i = 1; i <= s; ++i) for (j = 1; j <= s; ++j) print "g" i "_" j "->g" s "_" s
    }' ;;
  lost)
    awk -v n="$n" 'BEGIN {
      for (i = 1; i < n; ++i) print "c" i ",c" (i + 1)
      print "X,Y"
      print ""
      for (i = 1; i < n; ++i) print "c" i "->c" (i + 1)
      for (i = 1; i < n; ++i) print "c" i ",X->Y"
    }' ;;
  *) echo "unknown shape $shape" >&2; exit 2 ;;
esac
