// Invariant checks for the fuzz targets: a broken invariant aborts, which libFuzzer and the
// replay main both report as a failure with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FDP_FUZZ_CHECK(condition)                                                            \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)
