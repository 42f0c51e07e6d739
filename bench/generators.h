// Whole input texts of chosen shapes and sizes, for benchmarks and tests. Every family comes
// preserved; its lost variant adds one schema holding only a fresh name and, last, one dependency
// that needs that name, which no schema can derive, so the test must check everything before it.
#pragma once

#include <cstdint>
#include <string>

namespace fdp::bench {

/// The name that lost variants add alone in a schema; no family uses it otherwise.
inline constexpr const char* kLostName = "Z";

/// Schemas {Ai,Ai+1} for i < n; dependencies Ai->Ai+1 for i = n-1 down to 1, then An->A1.
/// Every attribute's closure is all n attributes. n >= 2.
std::string cycleInput(int n, bool lost);

/// Schemas {B,Ai,Ai+1} for i < n; dependencies B,Ai->Ai+1 for i = n-1 down to 1, then B,An->A1.
/// The closure of {B,Ai} is B and all n attributes. n >= 2.
std::string hubInput(int n, bool lost);

struct EmbeddedShape {
  int dependencies = 1000;
  int schemas = 100;
  int namesPerSchema = 10;
  int poolSize = 1000;  // names A1..A<poolSize>; schemas overlap when smaller than the sum
  int maxLhs = 3;
  int maxRhs = 2;
  std::uint32_t seed = 1;
};

/// Random schemas of distinct names drawn from the pool; every dependency (sides of 1 to maxLhs
/// and 1 to maxRhs names) lies inside one random schema, so each is preserved by that schema alone.
/// The same shape always gives the same text.
std::string embeddedInput(const EmbeddedShape& shape, bool lost);

/// The embedded family at scale: 100,000 dependencies over 10,000 schemas of 30 names, about
/// 8 MB of text.
EmbeddedShape wideShape(std::uint32_t seed = 1);
std::string wideInput(std::uint32_t seed, bool lost);

/// The hub with K queries: schemas {B,Ai,Ai+1} for i < n; dependencies B,Ai->Ai+1 for i < n,
/// then B,An,Dj->A1 for j < k, then B,An->A1. Each query needs the walk around the cycle that
/// B,An->A1 needs. n >= 2.
std::string hubQueriesInput(int n, int k, bool lost);

/// n copies of the schema {H,G}, then n copies of H->G. n >= 1.
std::string sharedInput(int n, bool lost);

/// Schemas {Ai,Ai+1} for i < n; dependencies Ai->Ai+1 for i < n, then Ai->An for i <= n-2: a
/// chain with a shortcut from every attribute to its end. n >= 3.
std::string chainEndInput(int n, bool lost);

/// Schemas {Ai,Ai+1 mod n} and dependencies Ai->Ai+1 mod n for i = 0..n-1, then Ai->Ai+2 mod n:
/// a cycle whose skips no schema holds. n >= 3.
std::string cycleSkipInput(int n, bool lost);

/// The hub with backward shortcuts: the hub family's lines, then B,Ai+2->Ai for i <= n-2, each
/// of which needs the walk forward around the whole cycle. n >= 3.
std::string hubBackInput(int n, bool lost);

/// A star: schemas {K,Ai} for i <= n, dependencies K->Ai and Ai->K for each, then Ai->Ai+1 for
/// i < n, which only the way through K preserves. n >= 2.
std::string fanInput(int n, bool lost);

/// An odd cycle of schemas {Ai,Ai+1 mod n} whose dependencies Ai->Ai+2 mod n all jump over one
/// attribute: no dependency lies inside a schema, and each is preserved only through steps whose
/// closures go around the cycle. Odd n >= 3 (an even n is made odd by adding one).
std::string skipTwoInput(int n, bool lost);

/// Many wide left sides: schemas {Ai,Ai+1} and dependencies Ai->Ai+1 for i < n, then, twice
/// each, the window Ai,...,Ai+9->Ai+11 for every i <= n-11, which no schema holds. n >= 12.
std::string windowInput(int n, bool lost);

/// A chain with half-length shortcuts: schemas {Ai,Ai+1} and dependencies Ai->Ai+1 for i < n, then
/// Ai->Ai+h for h = n/2, i = 1..n-h, forward (chainhalf) or from the far end down (chainfar).
/// Each shortcut is preserved only along h schemas of the chain. n >= 4.
std::string chainHalfInput(int n, bool fromFarEnd, bool lost);

/// A w by w grid, w = floor(sqrt(cells)) >= 2, cell (r, c) named A(r*w+c): schemas {cell, right
/// neighbour} and {cell, lower neighbour} with a one-name dependency along each, then a query
/// from every other cell to the far corner.
std::string gridInput(int cells, bool lost);

/// The half-length chain with two-name steps: schemas {Ai,Ai+1,Ai+2} and Ai,Ai+1->Ai+2 for
/// i <= n-2, then Ai,Ai+1->Ai+h for h = n/2, i < n-h. n >= 4.
std::string chainPairInput(int n, bool lost);

/// A seeded random acyclic graph over A1..An: each name gets an edge to a near and to a far later
/// name, each edge a schema and a dependency; then n queries Ai->Aj, each from a random name to
/// the end of a random walk of up to 64 edges from it, so preserved. n >= 2.
std::string dagInput(int n, std::uint32_t seed, bool lost);

/// A chain under a hub: schemas {H,Ai,Ai+1} and dependencies H,Ai->Ai+1 for i < n, then the
/// half-length queries H,Ai->Ai+h of the chainhalf family. n >= 4.
std::string chainHubInput(int n, bool lost);

/// A chain reached from many sources: schemas {Ci,Ci+1} with Ci->Ci+1 for i < n, schemas
/// {Xj,C1} with Xj->C1 for j < n, then the queries Xj->Cn. n >= 2.
std::string sourcesInput(int n, bool lost);

/// A chain with many preserved queries of two names: schemas {Ci,Ci+1} with Ci->Ci+1 for i < n,
/// then Dj,C1->Cn for j < n, where no schema holds Dj and no dependency C1->Cn is given. n >= 2.
std::string manyPreservedInput(int n, bool lost);

/// A chain with many lost queries: schemas {Ci,Ci+1} with Ci->Ci+1 for i < n and the schema
/// {X,Y}, then Ci,X->Y for i <= n: lost whatever `lost` says, each after the chain from Ci on.
std::string lostChainInput(int n, bool lost);

/// A chain of k-name steps: schemas {Ai,...,Ai+k} and Ai,...,Ai+k-1->Ai+k for i <= n-k, then
/// the half-length queries Ai,...,Ai+k-1->Ai+h for h = max(n/2, k), i <= n-h, each with a name
/// Di of no schema first on its left side when `extraNames`. Each query is preserved only along
/// h-k+1 schemas. k >= 1, n >= 2k.
std::string chainStepsInput(int n, int k, bool extraNames, bool lost);

/// A seeded chain whose steps need the last one, two or three names: schema {Aj-m,...,Aj} and
/// Aj-m,...,Aj-1->Aj for each j = 2..n, m drawn from 1..min(3, j-1); then the half-length
/// queries from the three names before a step, Aj-3,Aj-2,Aj-1->Aj-1+h for h = n/2, which hold
/// every window a later step needs. n >= 8.
std::string chainMixInput(int n, std::uint32_t seed, bool lost);

/// A chain of three-name steps reached from many sources: schemas {Ci,...,Ci+3} with
/// Ci,Ci+1,Ci+2->Ci+3 for i <= n-3, schemas {Xj,C1,C2,C3} with Xj->C1,C2,C3 for j < n, then the
/// queries Xj->Cn. n >= 4.
std::string sourcesStepsInput(int n, bool lost);

/// A chain with many lost queries whose right side a schema step does gain: schemas {Ci,Ci+1}
/// with Ci->Ci+1 for i < n, {X,Y} and {W1,W2,Y,U,V} with W1,W2->Y, then Ci,X->Y for i <= n: lost
/// whatever `lost` says, as nothing reaches W1 or W2 from Ci,X.
std::string lostGainInput(int n, bool lost);

/// A few lines as in a textbook exercise, preserved.
std::string textbookInput();

/// Two cycles of n names each, Ai,Ai+1 and Bi,Bi+1 with Ai->Ai+1, An->A1, Bi->Bi+1, Bn->B1,
/// linked by A1->B1, which no schema holds: lost, and the join is lossy. A chase fills every row
/// of each cycle with the distinguished symbol on its own cycle. n >= 2.
std::string linkedCyclesInput(int n);

/// The text of a family by name ("cycle", "hub", "hubq" with k = n, "shared2", "chainend",
/// "cycleskip", "hubback", "fan", "skip2", "window", "chainhalf", "chainfar", "grid" with size as
/// its cell count, "dag", "chainhub", "sources", "manypreserved", "lostchain", "embedded" with size
/// as its dependency count, "wide" ignoring size, "textbook" ignoring size and lost, "chain3",
/// "chain4", "chain8", "chain3d" (chain3 with the names Di), "chainmix", "lostgain",
/// "sources3"); empty for an
/// unknown family.
std::string familyInput(const std::string& family, int size, bool lost, std::uint32_t seed);

}  // namespace fdp::bench
