// fdp_split_baseline INFILE: reads the file and splits every line into names (dependency lines at
// their arrow) through the programs' reader, and nothing more: the floor for any whole run on the
// same file.
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "app/common/line_reader.h"
#include "app/common/process_boundary.h"

int main(int argc, char** argv) {
  if (argc != 2) return fdp::failWith(2, "usage: fdp_split_baseline INFILE");
  const std::optional<fdp::InputFile> file = fdp::InputFile::open(argv[1]);
  if (!file) return fdp::failWith(2, "cannot open this file: ", argv[1]);
  fdp::LineReader lines = fdp::LineReader::fromDescriptor(file->fd());
  fdp::InputReader input(lines);
  std::vector<std::string_view> lhs;
  std::vector<std::string_view> rhs;
  std::size_t count = 0;
  while (input.nextSchema(lhs)) count += lhs.size();
  while (input.nextDependency(lhs, rhs)) count += lhs.size() + rhs.size();
  // Printing the count keeps the splitting from being optimised away.
  std::printf("%zu\n", count);
  return input.failed() ? 2 : 0;
}
