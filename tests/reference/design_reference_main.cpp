// fddesign_reference keys|normal-forms|armstrong INFILE: the brute-force answers over every subset
// of U (at most 32 names), written as fddesign writes them (keys and armstrong: the whole text;
// normal-forms: one "schema N: FORM" line each), for whole-run comparisons.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/csv_text.h"
#include "tests/reference/design_reference.h"

namespace {

using fdp::reference::Bits;

// The positions come out ascending, so comparing two results as vectors compares the sets as lists
// of names in name order.
std::vector<int> ranksOf(Bits bits) {
  std::vector<int> ranks;
  for (int i = 0; i < 32; ++i) {
    if (bits >> i & 1) ranks.push_back(i);
  }
  return ranks;
}

std::string listText(const std::vector<std::string>& names, Bits bits) {
  std::string text;
  for (int i : ranksOf(bits))
    text += (text.empty() ? "" : ",") + names[static_cast<std::size_t>(i)];
  return text;
}

}  // namespace

// Output is gathered in out and written only at the end, so an unknown command prints nothing to
// standard output and returns 2.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fddesign_reference keys|normal-forms|armstrong infile.txt\n";
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const auto reference = fdp::reference::DesignReference::fromInput(text.str());
  if (reference.universe.size() > 32) {
    std::cerr << "more than 32 names\n";
    return 2;
  }
  const std::string command = argv[1];
  std::string out;
  if (command == "keys") {
    // keys() sorts by number, which differs from name order: {0,2} is 5 and {1} is 2, yet the list
    // 0,2 comes before 1.
    std::vector<Bits> keys = reference.keys(reference.all());
    // fddesign lists keys as sequences of names in name order.
    std::sort(keys.begin(), keys.end(), [](Bits a, Bits b) { return ranksOf(a) < ranksOf(b); });
    // every starts full and is narrowed by each key. At least one key exists, since the relation
    // always determines itself.
    Bits prime = 0, every = reference.all();
    for (Bits k : keys) prime |= k, every &= k;
    const auto list = [&](Bits b) {
      return b == 0 ? std::string("none") : listText(reference.universe, b);
    };
    out += std::to_string(keys.size()) + (keys.size() == 1 ? " key" : " keys") + " of " +
           std::to_string(reference.universe.size()) + " attributes\n";
    for (std::size_t k = 0; k < keys.size(); ++k) {
      out += "key " + std::to_string(k + 1) + ": {" + listText(reference.universe, keys[k]) + "}\n";
    }
    out += "prime: " + list(prime) + "\nin every key: " + list(every) +
           "\nin no key: " + list(reference.all() & ~prime) + "\n";
  } else if (command == "normal-forms") {
    // normalForm returns 1 to 4, so the empty entry only fills index 0.
    static const char* kForms[] = {"", "1NF", "2NF", "3NF", "BCNF"};
    for (std::size_t s = 0; s < reference.schemas.size(); ++s) {
      out += "schema " + std::to_string(s + 1) + ": " +
             kForms[reference.normalForm(reference.schemas[s])] + "\n";
    }
  } else if (command == "armstrong") {
    std::vector<Bits> generators = reference.meetIrreducibles();
    std::sort(generators.begin(), generators.end(),
              [](Bits a, Bits b) { return ranksOf(a) < ranksOf(b); });
    const std::vector<std::string_view> names(reference.universe.begin(), reference.universe.end());
    fdp::appendCsvRecord(names, out);
    // The base row, then row r: 0 on generator r, r elsewhere.
    for (std::size_t r = 0; r <= generators.size(); ++r) {
      std::vector<std::string> cells(names.size(), "0");
      // Row 0 stays all zero, and the r != 0 test also keeps r - 1 from wrapping. Rows r and s
      // agree only where both hold 0, on the names their generators share. For generators {A} and
      // {B} over A,B the rows are 0,0 then 0,1 then 2,0.
      for (std::size_t a = 0; r != 0 && a < names.size(); ++a) {
        if ((generators[r - 1] >> a & 1) == 0) cells[a] = std::to_string(r);
      }
      fdp::appendCsvRecord(std::vector<std::string_view>(cells.begin(), cells.end()), out);
    }
  } else {
    std::cerr << "unknown command\n";
    return 2;
  }
  std::cout << out;
  return 0;
}
