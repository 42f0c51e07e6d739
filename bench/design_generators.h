// Input families for the design benchmarks, beside the shared ones: one with exponentially many
// keys, and the wide family at any size.
#pragma once

#include <cstdint>
#include <string>

namespace fdp::bench {

/// One schema of all 2n names; dependencies Ai->Bi and Bi->Ai for i = 1..n: 2^n keys, each
/// holding one name of every pair.
std::string pairsInput(int n);

/// One schema {C, A1, B1, ..., An, Bn}; dependencies Ai,Bi->C and C->Ai,Bi: n + 1 keys ({C} and
/// each pair), in BCNF, but 2^n maximal non-superkeys (one name of every pair), and every pair
/// of names is derived from the rest, so no shortcut settles it.
std::string matchingInput(int n);

/// The wide family's shape at `dependencies` dependencies: a tenth as many schemas of 30 names
/// drawn from a pool of that many names, left sides of 1 to 4 and right sides of 1 to 10 names
/// inside one schema. At 100,000 it is the wide family itself.
std::string scaledWideInput(int dependencies, std::uint32_t seed = 1);

/// A universal relation over `n` entities: entity i has Ei_id, Ei_code and `attributes` more
/// names, with Ei_id->Ei_code and every other name of the entity, and Ei_code->Ei_id. The one
/// schema holds every name; its 2^n keys take an id or a code of each entity, so Ei_id is a
/// proper part of a key and Ei_id->Ei_a1 breaks 2NF.
std::string universalInput(int n, int attributes);

/// One schema A0,...,A(n-1) holding the chain A0->A1->...->A(n-1): in 2NF, not in 3NF.
std::string chainInput(int n);

/// `windows` schemas of 20 names each, the windows of one chain A0->A1->... starting at A0, A1,
/// and so on.
std::string chainWindowsInput(int windows);

/// One schema of `n` names and no dependency: in BCNF, whatever its size.
std::string unrelatedInput(int n);

/// Shapes that walk long acyclic paths once per schema, for normal-forms and check. In each, the
/// chain's names are c1..cn and every dependency ci->ci+1 lies in a schema {ci,ci+1} of its own.
/// nf-chain: the chain and nothing else.
std::string nfChainInput(int n);
/// nf-lost: the chain, a schema {X,Y} and the lost dependencies ci,X->Y.
std::string nfLostInput(int n);
/// nf-grid: a side-by-side grid of one-name dependencies right and down, each in a schema of its
/// own, and a dependency from every cell to the far corner.
std::string nfGridInput(int side);
/// nf-skip: the chain and ci->ci+h for h = n/2.
std::string nfSkipInput(int n);
/// nf-sources: the chain reached from n sources, xj->c1 in schemas {xj,c1}, and xj->cn.
std::string nfSourcesInput(int n);
/// nf-mid: windows of 12 names every 6 names of the chain, with ci,ci+2->ci+5 beside it: many
/// mid-size schemas, each with 4,096 subsets whose closures run along the chain.
std::string nfMidInput(int windows);
/// nf-wide-keys: windows of 48 names every 24 of the chain, too many names to project, with
/// ci,ci+2->ci+3 beside it: keys of large schemas searched under F. With `back`
/// (nf-wide-back), ci,ci+2->ci+1 instead: every name of the chain on a cycle through two-name left
/// sides, so no graph over F tells which earlier names a closure misses.
std::string nfWideKeysInput(int windows, bool back);

/// Pairs in schemas of their own: schemas {Ai,Bi}, dependencies Ai->Bi and Bi->Ai: 2^n keys.
std::string coverPairsInput(int n);

/// A chain C1->...->Cn in schemas {Ci,Ci+1}, schemas {X} and {Y}, then Ci,X->Y for every i:
/// each lost, each left side's closure the chain from Ci on.
std::string coverLostChainInput(int n);

/// An n x n grid of cells Gi_j with Gi_j->Gi_j+1 and Gi_j->Gi+1_j in schemas of two, then a
/// query from every cell to the far corner: every query derived, most of them redundant.
std::string coverGridInput(int n);

/// A chain A1->...->An in schemas {Ai,Ai+1} with eight shortcuts Ai->Ai+k (k = 2..9) from every
/// name: all of them redundant.
std::string coverRedundantInput(int n);

/// A chain A1->...->An and, in one schema of every name and B, A1,...,An->B: every left-side
/// name but A1 extraneous.
std::string coverExtraneousInput(int n);

/// One schema B, A1, C1, ..., An, Cn with Ai,B->Ci and Ci->B: every 3NF schema breaks BCNF, so
/// the whole relation is split too, one violation at a time.
std::string coverDeepSplitInput(int n);

/// n layers of 16 names, each with two steps to random names of the next layer and one to the
/// layer after: a DAG whose names side by side share levels, most steps derived along two paths.
std::string coverLayersInput(int n);

/// The n x n grid, its queries and W->Z, Z in a schema with W, then Gn_n,Z->G1_1 back to the
/// start: a cycle through every cell for a graph of left-side names, none for the closures,
/// which never hold Z.
std::string coverGatedGridInput(int n);

/// One schema B, A1, C1, D1, ..., An, Cn, Dn with Ai,B->Di, Di->Ci and Ci->B: the deep split of
/// cv-deep-split through derived names, whose 3NF schemas break BCNF only by Di->B, which no
/// dependency states: each is split by the pair test.
std::string coverDeepDerivedInput(int n);

/// nf-pair-chain: windows of 48 names every 24 of a chain stepped only through pairs,
/// ci,ci+1->ci+2, with ci,ci+2->ci+1 back: no one-name step settles any name, and every name of
/// the chain lies on a cycle through two-name left sides.
std::string nfPairChainInput(int windows);

/// "pairs", "matching", "scaled-wide", "universal" (n entities of 62 names beside the id and the
/// code: 5 give 320 names and 32 keys), "chain", "chain-windows", "unrelated", the nf- shapes and
/// the cover families "cv-pairs", "cv-lost-chain", "cv-grid", "cv-redundant", "cv-extraneous",
/// "cv-deep-split", "cv-layers", "cv-grid-gated" and "cv-deep-derived" above by size, and
/// "nf-pair-chain", then every shared family; empty for an unknown one.
std::string designFamilyInput(const std::string& family, int size);

}  // namespace fdp::bench
