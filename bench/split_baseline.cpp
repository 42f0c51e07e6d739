// fdp_split_baseline INFILE: reads the file in one piece and splits every line into names
// (dependency lines at their arrow) the way the tool's parser does, and nothing more: the floor for
// any whole run on the same file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/line_parser.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fdp_split_baseline INFILE\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open this file: %s\n", argv[1]);
    return 2;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const fdp::LineParser parser;
  std::vector<std::string_view> names;
  std::size_t count = 0;
  bool schemas = true;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(begin, end - begin);
    if (schemas) {
      schemas = !line.empty();
      parser.splitNames(line, names);
      count += names.size();
    } else {
      parser.splitNames(parser.leftSide(line), names);
      count += names.size();
      parser.splitNames(parser.rightSide(line), names);
      count += names.size();
    }
    begin = end + 1;
  }
  // Printing the count keeps the splitting from being optimised away.
  std::printf("%zu\n", count);
  return 0;
}
