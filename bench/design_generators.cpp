/*
 * Builds the design benchmark inputs as text: schema lines of comma-separated names, a blank line,
 * then one dependency per line. Many generators grow a schema string and a dependency string in
 * the same loop and join them at the return, so a change to the loop must keep the two halves in
 * step. Small helpers spell the names, chains and windows that several shapes share. The last
 * function maps a family name to its generator, raises sizes too small for some shapes, and hands
 * names it does not match to the shared generators.
 */
#include "bench/design_generators.h"

#include <algorithm>
#include <utility>

#include "bench/generators.h"
#include "model/core/internal/split_mix64.h"

namespace fdp::bench {

// For n = 2 the schema line is A1,B1,A2,B2 and the dependencies are A1->B1, B1->A1, A2->B2,
// B2->A2. The two newlines at the return end the schema line and add the blank one.
std::string pairsInput(int n) {
  std::string text, dependencies;
  for (int i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    if (i != 1) text += ',';
    text.append("A").append(number).append(",B").append(number);
    dependencies.append("A").append(number).append("->B").append(number).append("\n");
    dependencies.append("B").append(number).append("->A").append(number).append("\n");
  }
  return text + "\n\n" + dependencies;
}

std::string matchingInput(int n) {
  // Starting the line with C lets the loop write a comma before every name without a test for the
  // first. For n = 1 the result is C,A1,B1 with A1,B1->C and C->A1,B1.
  std::string text = "C", dependencies;
  for (int i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    text.append(",A").append(number).append(",B").append(number);
    dependencies.append("A").append(number).append(",B").append(number).append("->C\n");
    dependencies.append("C->A").append(number).append(",B").append(number).append("\n");
  }
  return text + "\n\n" + dependencies;
}

std::string scaledWideInput(int dependencies, std::uint32_t seed) {
  EmbeddedShape shape = wideShape(seed);
  shape.dependencies = dependencies;
  // Integer division: 25 dependencies give 2 schemas, and fewer than 10 still give one, because
  // embeddedInput draws a schema by modulo and needs a bound above zero.
  shape.schemas = std::max(1, dependencies / 10);
  // The pool must hold at least namesPerSchema names, since embeddedInput keeps drawing until a
  // schema has that many distinct ones and would not end with a smaller pool. With 30 names per
  // schema and 5 dependencies the pool is 30, not 5.
  shape.poolSize = std::max(shape.namesPerSchema, dependencies);
  return embeddedInput(shape, false);
}

std::string universalInput(int n, int attributes) {
  std::string text, dependencies;
  for (int i = 1; i <= n; ++i) {
    std::string entity = "e";
    entity.append(std::to_string(i)).append("_");
    if (i != 1) text += ',';
    text.append(entity).append("id,").append(entity).append("code");
    // This line stays open: the loop below adds each attribute both to the schema and to this
    // right side, and the newline comes only after it. Entity 1 with two attributes gives
    // e1_id->e1_code,e1_a1,e1_a2 and then e1_code->e1_id.
    dependencies.append(entity).append("id->").append(entity).append("code");
    for (int a = 1; a <= attributes; ++a) {
      text.append(",").append(entity).append("a").append(std::to_string(a));
      dependencies.append(",").append(entity).append("a").append(std::to_string(a));
    }
    dependencies.append("\n").append(entity).append("code->").append(entity).append("id\n");
  }
  return text + "\n\n" + dependencies;
}

namespace {

std::string chainNames(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i) {
    if (i != from) text += ',';
    text.append("A").append(std::to_string(i));
  }
  return text;
}

std::string chainDependencies(int names) {
  std::string text;
  // Names count from 0, as in chainNames(0, n). Three names give A0->A1 and A1->A2; none or one
  // gives no line.
  for (int i = 0; i + 1 < names; ++i) {
    text.append("A").append(std::to_string(i)).append("->A").append(std::to_string(i + 1));
    text += '\n';
  }
  return text;
}

}  // namespace

std::string chainInput(int n) { return chainNames(0, n) + "\n\n" + chainDependencies(n); }

std::string chainWindowsInput(int windows) {
  constexpr int kWidth = 20;
  std::string text;
  for (int w = 0; w < windows; ++w) text.append(chainNames(w, kWidth)).append("\n");
  // The last window starts at A(windows-1) and has 20 names, so the chain needs windows + 19 of
  // them. Three windows end at A21, which makes 22 names, A0 to A21. Each window already ends its
  // own line, so one more newline makes the blank one.
  return text + "\n" + chainDependencies(windows + kWidth - 1);
}

std::string unrelatedInput(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    if (i != 1) text += ',';
    text.append("N").append(std::to_string(i));
  }
  return text + "\n\n";
}

namespace {

std::string chainName(int i) {
  std::string name = "c";
  return name.append(std::to_string(i));
}

// Schemas {ci,ci+1} and dependencies ci->ci+1 for i < n, appended to the two halves.
void appendOwnChain(int n, std::string& schemas, std::string& dependencies) {
  // Stops one short of n because each step also names ci+1: n = 3 gives c1,c2 and c2,c3. Below 2
  // nothing is appended.
  for (int i = 1; i < n; ++i) {
    schemas.append(chainName(i)).append(",").append(chainName(i + 1)).append("\n");
    dependencies.append(chainName(i)).append("->").append(chainName(i + 1)).append("\n");
  }
}

// Windows of `width` chain names every `step` names, over a chain long enough for them all.
std::string windowSchemas(int windows, int width, int step) {
  std::string text;
  for (int w = 0; w < windows; ++w) {
    for (int i = 1; i <= width; ++i) {
      if (i != 1) text += ',';
      // Window w covers names w*step+1 to w*step+width. With width 12 and step 6 the first is c1
      // to c12 and the second c7 to c18, so neighbours share half their names.
      text.append(chainName(w * step + i));
    }
    text += '\n';
  }
  return text;
}

}  // namespace

std::string nfChainInput(int n) {
  std::string schemas, dependencies;
  appendOwnChain(n, schemas, dependencies);
  return schemas + "\n" + dependencies;
}

std::string nfLostInput(int n) {
  std::string schemas, dependencies;
  appendOwnChain(n, schemas, dependencies);
  schemas.append("X,Y\n");
  // Runs to n, one further than the chain's steps, so that the last name cn gets its dependency
  // too. No schema holds X together with a chain name.
  for (int i = 1; i <= n; ++i) dependencies.append(chainName(i)).append(",X->Y\n");
  return schemas + "\n" + dependencies;
}

std::string nfGridInput(int side) {
  const auto cell = [](int r, int c) {
    std::string name = "g";
    return name.append(std::to_string(r)).append("_").append(std::to_string(c));
  };
  std::string schemas, dependencies;
  for (int r = 1; r <= side; ++r) {
    for (int c = 1; c <= side; ++c) {
      const std::string here = cell(r, c);
      // The two offsets are one column right and one row down. A step that would leave the grid is
      // skipped, so side = 2 gives four steps, and in general 2*side*(side-1).
      for (const auto& [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
        if (r + dr > side || c + dc > side) continue;
        const std::string next = cell(r + dr, c + dc);
        schemas.append(here).append(",").append(next).append("\n");
        dependencies.append(here).append("->").append(next).append("\n");
      }
    }
  }
  const std::string corner = cell(side, side);
  for (int r = 1; r <= side; ++r) {
    for (int c = 1; c <= side; ++c) {
      // The sum reaches 2*side only at the corner itself, so this leaves out just the corner's
      // dependency on itself. The two cells beside the corner repeat a step already written above.
      if (r + c < 2 * side)
        dependencies.append(cell(r, c)).append("->").append(corner).append("\n");
    }
  }
  return schemas + "\n" + dependencies;
}

std::string nfSkipInput(int n) {
  std::string schemas, dependencies;
  appendOwnChain(n, schemas, dependencies);
  // Kept at 1 or more so that no name is made to depend on itself. For n = 10, h is 5 and the
  // lines run from c1->c6 to c5->c10; for n = 2 or 3, h is 1 and they repeat chain steps.
  const int h = std::max(1, n / 2);
  for (int i = 1; i + h <= n; ++i) {
    dependencies.append(chainName(i)).append("->").append(chainName(i + h)).append("\n");
  }
  return schemas + "\n" + dependencies;
}

std::string nfSourcesInput(int n) {
  std::string schemas, dependencies;
  appendOwnChain(n, schemas, dependencies);
  for (int j = 1; j <= n; ++j) {
    std::string source = "x";
    source.append(std::to_string(j));
    schemas.append(source).append(",").append(chainName(1)).append("\n");
    dependencies.append(source).append("->").append(chainName(1)).append("\n");
  }
  // A second loop, so that these derived dependencies follow all the steps they derive from. For n
  // = 2 the order is c1->c2, x1->c1, x2->c1, x1->c2, x2->c2.
  for (int j = 1; j <= n; ++j) {
    dependencies.append("x")
        .append(std::to_string(j))
        .append("->")
        .append(chainName(n))
        .append("\n");
  }
  return schemas + "\n" + dependencies;
}

namespace {

// Windows of `width` names every width/2 of the chain, with ci,ci+2->ci+rhs beside it wherever
// ci+reach is a name of the chain.
std::string windowedChainInput(int windows, int width, int rhs, int reach) {
  // The last window ends at (windows-1)*step+width, which for an even width equals
  // windows*step+step. Two windows of 12 give step 6 and 18 names, so the chain ends exactly where
  // the windows do.
  const int step = width / 2, names = windows * step + step;
  std::string dependencies;
  for (int i = 1; i < names; ++i) {
    dependencies.append(chainName(i)).append("->").append(chainName(i + 1)).append("\n");
    // reach has to be at least 2 and at least rhs, so that both ci+2 and ci+rhs are names of the
    // chain. With 12 names and reach 5 the last line is c7,c9->c12.
    if (i + reach <= names) {
      dependencies.append(chainName(i)).append(",").append(chainName(i + 2)).append("->");
      dependencies.append(chainName(i + rhs)).append("\n");
    }
  }
  return windowSchemas(windows, width, step) + "\n" + dependencies;
}

}  // namespace

std::string nfMidInput(int windows) { return windowedChainInput(windows, 12, 5, 5); }

std::string nfWideKeysInput(int windows, bool back) {
  // reach stays 3 in both directions, so the two variants have the same left sides and the same
  // number of lines: the first is c1,c3->c4 forward and c1,c3->c2 with back.
  return windowedChainInput(windows, 48, back ? 1 : 3, 3);
}

namespace {

std::string named(const char* prefix, int i) {
  std::string text = prefix;
  return text.append(std::to_string(i));
}

// The underscore keeps row and column apart: 1,11 gives G1_11 and 11,1 gives G11_1, which would
// otherwise be one name.
std::string cell(int i, int j) {
  std::string text = "G";
  return text.append(std::to_string(i)).append("_").append(std::to_string(j));
}

}  // namespace

std::string coverPairsInput(int n) {
  std::string schemas, dependencies;
  for (int i = 1; i <= n; ++i) {
    const std::string a = named("A", i), b = named("B", i);
    schemas.append(a).append(",").append(b).append("\n");
    dependencies.append(a).append("->").append(b).append("\n");
    dependencies.append(b).append("->").append(a).append("\n");
  }
  return schemas + "\n" + dependencies;
}

std::string coverLostChainInput(int n) {
  std::string schemas, dependencies;
  for (int i = 1; i < n; ++i) {
    schemas.append(named("C", i)).append(",").append(named("C", i + 1)).append("\n");
    dependencies.append(named("C", i)).append("->").append(named("C", i + 1)).append("\n");
  }
  // X and Y get a schema each, where nfLostInput puts them in one, so here no schema holds even X
  // and Y together.
  schemas.append("X\nY\n");
  for (int i = 1; i <= n; ++i) dependencies.append(named("C", i)).append(",X->Y\n");
  return schemas + "\n" + dependencies;
}

std::string coverGridInput(int n) {
  std::string schemas, dependencies;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (j < n) {
        schemas.append(cell(i, j)).append(",").append(cell(i, j + 1)).append("\n");
        dependencies.append(cell(i, j)).append("->").append(cell(i, j + 1)).append("\n");
      }
      if (i < n) {
        schemas.append(cell(i, j)).append(",").append(cell(i + 1, j)).append("\n");
        dependencies.append(cell(i, j)).append("->").append(cell(i + 1, j)).append("\n");
      }
    }
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      // append returns the dependencies string itself, so the trailing += writes the newline into
      // it. The test skips the far corner, which would otherwise depend on itself.
      if (i != n || j != n) dependencies.append(cell(i, j)).append("->").append(cell(n, n)) += '\n';
    }
  }
  return schemas + "\n" + dependencies;
}

std::string coverGatedGridInput(int n) {
  std::string text = coverGridInput(n);
  const std::string corner = cell(n, n), start = cell(1, 1);
  // The grid text begins with its schemas and ends with its dependencies, so a schema can be put
  // in front and dependencies behind without finding the blank line. For n = 2 the last two lines
  // are W->Z and G2_2,Z->G1_1.
  return "W,Z\n" + text + "W->Z\n" + corner + ",Z->" + start + "\n";
}

std::string coverRedundantInput(int n) {
  std::string schemas, dependencies;
  for (int i = 1; i < n; ++i) {
    schemas.append(named("A", i)).append(",").append(named("A", i + 1)).append("\n");
    // k = 1 is the chain step itself and 2 to 9 are the shortcuts, cut off at the chain's end:
    // with n = 5, A3 leads only to A4 and A5.
    for (int k = 1; k <= 9 && i + k <= n; ++k) {
      dependencies.append(named("A", i)).append("->").append(named("A", i + k)).append("\n");
    }
  }
  return schemas + "\n" + dependencies;
}

std::string coverExtraneousInput(int n) {
  std::string names, dependencies;
  for (int i = 1; i <= n; ++i) {
    if (i != 1) names += ',';
    names.append(named("A", i));
    if (i < n) dependencies.append(named("A", i)).append("->").append(named("A", i + 1)) += '\n';
  }
  // The same list serves twice, with B added as the schema and alone as the last left side. For n
  // = 3 that is A1,A2,A3,B above and A1,A2,A3->B below.
  return names + ",B\n\n" + dependencies + names + "->B\n";
}

std::string coverDeepSplitInput(int n) {
  std::string names = "B", dependencies;
  for (int i = 1; i <= n; ++i) {
    const std::string a = named("A", i), c = named("C", i);
    names.append(",").append(a).append(",").append(c);
    dependencies.append(a).append(",B->").append(c).append("\n");
    dependencies.append(c).append("->B\n");
  }
  return names + "\n\n" + dependencies;
}

std::string coverLayersInput(int n) {
  constexpr int kWidth = 16;
  // Seeded by n itself, so one size gives one graph. The order of the step calls below decides
  // which draw goes where, and changing it changes the output.
  SplitMix64 random(static_cast<std::uint64_t>(n));
  const auto node = [](int layer, int k) {
    std::string text = "L";
    return text.append(std::to_string(layer)).append("_").append(std::to_string(k));
  };
  std::string schemas, dependencies;
  const auto step = [&](int layer, int k, int to) {
    const std::string from = node(layer, k);
    const std::string next = node(to, static_cast<int>(random.below(kWidth)));
    schemas.append(from).append(",").append(next).append("\n");
    dependencies.append(from).append("->").append(next).append("\n");
  };
  for (int layer = 1; layer <= n; ++layer) {
    for (int k = 0; k < kWidth; ++k) {
      // The two draws for the next layer may hit the same name, and then its schema and dependency
      // appear twice. The last layer gets no steps and the one before it only two per name: n = 3
      // gives 16*(3+2) = 80 lines in each half.
      if (layer + 1 <= n) step(layer, k, layer + 1), step(layer, k, layer + 1);
      if (layer + 2 <= n) step(layer, k, layer + 2);
    }
  }
  return schemas + "\n" + dependencies;
}

std::string coverDeepDerivedInput(int n) {
  std::string names = "B", dependencies;
  for (int i = 1; i <= n; ++i) {
    const std::string a = named("A", i), c = named("C", i), d = named("D", i);
    names.append(",").append(a).append(",").append(c).append(",").append(d);
    // Each triple closes a loop through B: for i = 1 the lines are A1,B->D1, D1->C1 and C1->B, so
    // D1 reaches B only by way of C1.
    dependencies.append(a).append(",B->").append(d).append("\n");
    dependencies.append(d).append("->").append(c).append("\n");
    dependencies.append(c).append("->B\n");
  }
  return names + "\n\n" + dependencies;
}

std::string nfPairChainInput(int windows) {
  constexpr int kWidth = 48, kStep = kWidth / 2;
  const int names = windows * kStep + kStep;
  std::string dependencies;
  // Both lines name ci+2, hence the bound. One window has 48 names, so i ends at 46, and the first
  // two lines are c1,c2->c3 and c1,c3->c2.
  for (int i = 1; i + 2 <= names; ++i) {
    dependencies.append(chainName(i)).append(",").append(chainName(i + 1)).append("->");
    dependencies.append(chainName(i + 2)).append("\n");
    dependencies.append(chainName(i)).append(",").append(chainName(i + 2)).append("->");
    dependencies.append(chainName(i + 1)).append("\n");
  }
  return windowSchemas(windows, kWidth, kStep) + "\n" + dependencies;
}

std::string designFamilyInput(const std::string& family, int size) {
  if (family == "pairs") return pairsInput(size);
  if (family == "matching") return matchingInput(size);
  if (family == "scaled-wide") return scaledWideInput(size);
  if (family == "universal") return universalInput(size, 62);
  if (family == "chain") return chainInput(size);
  if (family == "chain-windows") return chainWindowsInput(size);
  if (family == "unrelated") return unrelatedInput(size);
  // At size 1 a chain or grid has no step at all, so the shapes built on them start at 2.
  if (family == "nf-chain") return nfChainInput(std::max(size, 2));
  if (family == "nf-lost") return nfLostInput(std::max(size, 2));
  if (family == "nf-grid") return nfGridInput(std::max(size, 2));
  if (family == "nf-skip") return nfSkipInput(std::max(size, 2));
  if (family == "nf-sources") return nfSourcesInput(std::max(size, 2));
  // With no window the schema half would be empty while dependencies were still written over
  // width/2 names, so the window shapes take at least one.
  if (family == "nf-mid") return nfMidInput(std::max(size, 1));
  if (family == "nf-wide-keys") return nfWideKeysInput(std::max(size, 1), false);
  if (family == "nf-wide-back") return nfWideKeysInput(std::max(size, 1), true);
  if (family == "cv-pairs") return coverPairsInput(size);
  if (family == "cv-lost-chain") return coverLostChainInput(size);
  if (family == "cv-grid") return coverGridInput(size);
  if (family == "cv-redundant") return coverRedundantInput(size);
  if (family == "cv-extraneous") return coverExtraneousInput(size);
  if (family == "cv-deep-split") return coverDeepSplitInput(size);
  if (family == "cv-layers") return coverLayersInput(std::max(size, 1));
  // At size 1 the start and the corner are the same cell, and the closing dependency would be
  // G1_1,Z->G1_1.
  if (family == "cv-grid-gated") return coverGatedGridInput(std::max(size, 2));
  if (family == "cv-deep-derived") return coverDeepDerivedInput(size);
  if (family == "nf-pair-chain") return nfPairChainInput(std::max(size, 1));
  // Reached only when no name above matched, so a family listed here hides a shared one of the
  // same name. The shared families run without the lost variant and with seed 1.
  return familyInput(family, size, false, 1);
}

}  // namespace fdp::bench
