// The page's entry points: the same reader, report run and renderers as the native programs,
// over memory instead of files.
#include "web/binding.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/explanation_json.h"
#include "app/explanation_text.h"
#include "app/input_reader.h"
#include "app/line_reader.h"
#include "app/output_file.h"
#include "app/report_run.h"
#include "model/explanation.h"

namespace {

std::string result;

void report(std::string_view input) {
  std::size_t at = 0;
  fdp::LineReader reader([input, &at](std::span<char> buffer) -> std::ptrdiff_t {
    const std::size_t n = std::min(buffer.size(), input.size() - at);
    std::copy_n(input.data() + at, n, buffer.data());
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  });
  fdp::OutputFile output([](std::span<const char> bytes) -> std::ptrdiff_t {
    result.append(bytes.data(), bytes.size());
    return static_cast<std::ptrdiff_t>(bytes.size());
  });
  // Memory never fails to read or write, so the only failure left is running out of memory,
  // which throws.
  fdp::writeReport(reader, output, input.size());
}

void explanation(std::string_view input, bool json) {
  std::vector<fdp::InputWarning> warnings;
  const fdp::Explanation explained = fdp::explain(fdp::readInputText(input, &warnings));
  if (json) {
    fdp::appendExplanationJson(explained, result, {}, warnings);
  } else {
    fdp::appendExplanationText(explained, result);
  }
}

}  // namespace

extern "C" {

char* fdp_alloc(std::size_t size) {
  return static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1)));
}

void fdp_free(char* block) { std::free(block); }

int fdp_run(int task, const char* input, std::size_t size) {
  // A large result from the last run is given back rather than kept for the next one.
  std::string().swap(result);
  const std::string_view text(input, size);
  try {
    switch (task) {
      case kFdpReport:
        report(text);
        return 0;
      case kFdpExplanationText:
        explanation(text, false);
        return 0;
      case kFdpExplanationJson:
        explanation(text, true);
        return 0;
      default:
        return 2;
    }
  } catch (const std::bad_alloc&) {
    std::string().swap(result);
    return 1;
  }
}

const char* fdp_result_data() { return result.data(); }

std::size_t fdp_result_size() { return result.size(); }
}
