// fdpreserv_reference [--no-test] INFILE OUTFILE: the slow reference model as a whole program, to
// compare reports and run times with fdpreserv on the same files. It reads with std::getline and
// writes the same report. With --no-test it only reads and echoes: the report ends after the
// dependency block's empty line, without a verdict line.
//
// Exit statuses: 0 report written, -1 usage, -2 a file cannot be opened, -3 the report could not
// be written.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "tests/reference/reference_decomposition.h"

namespace {

int fail(int status, const std::string& message) {
  std::cerr << message << std::endl;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const bool test = !(argc == 4 && std::string_view(argv[1]) == "--no-test");
  if (argc != (test ? 3 : 4)) {
    return fail(-1, "usage: fdpreserv_reference [--no-test] infile.txt outfile.txt");
  }
  const std::string inputPath = argv[argc - 2];
  const std::string outputPath = argv[argc - 1];
  std::ifstream in(inputPath);
  if (!in.is_open()) return fail(-2, "cannot open this file: " + inputPath);
  std::ofstream out(outputPath, std::ios::trunc);
  if (!out.is_open()) return fail(-2, "cannot open this file: " + outputPath);

  const fdp::reference::ReferenceDecomposition record = fdp::reference::readInput(in);
  out << fdp::reference::recordText(record);
  if (test) out << (record.preservesDependencies() ? "fuggosegorzo\n" : "nem fuggosegorzo\n");
  out.close();
  if (out.fail()) return fail(-3, "cannot write this file: " + outputPath);
  return 0;
}
