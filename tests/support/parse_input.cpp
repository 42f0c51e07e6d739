#include "tests/support/parse_input.h"

#include <sstream>
#include <string_view>
#include <vector>

#include "app/line_parser.h"

namespace fdp::test_support {

Decomposition parseInput(const std::string& input) {
  const LineParser parser;
  Decomposition record;
  std::istringstream in(input);
  std::string line;
  std::vector<std::string_view> lhs, rhs;
  while (std::getline(in, line) && !line.empty()) {
    parser.splitNames(line, lhs);
    record.addSchema(lhs);
  }
  while (std::getline(in, line)) {
    parser.splitNames(parser.leftSide(line), lhs);
    parser.splitNames(parser.rightSide(line), rhs);
    record.addDependency(lhs, rhs);
  }
  return record;
}

}  // namespace fdp::test_support
