// Fuzz target: LineParser on any bytes, checked against what the line syntax promises.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/line_parser.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const fdp::LineParser parser;

  const std::string_view left = parser.leftSide(line);
  const std::string_view right = parser.rightSide(line);
  if (line.find("->") == std::string_view::npos) {
    FDP_FUZZ_CHECK(left.empty() && right.empty());
  } else {
    FDP_FUZZ_CHECK(std::string(left) + "->" + std::string(right) == line);
    FDP_FUZZ_CHECK(left.find("->") == std::string_view::npos);
    // The cut is at the first arrow: the left side plus "-" must not already hold one.
    FDP_FUZZ_CHECK((std::string(left) + "-").find("->") == std::string::npos);
  }

  std::vector<std::string_view> names;
  for (std::string_view text : {line, left, right}) {
    parser.splitNames(text, names);
    FDP_FUZZ_CHECK(!names.empty());
    std::string joined;
    std::set<std::string> unique;
    for (std::size_t i = 0; i < names.size(); ++i) {
      FDP_FUZZ_CHECK(names[i].find(',') == std::string_view::npos);
      // Views into the text, not copies.
      FDP_FUZZ_CHECK(names[i].data() >= text.data() &&
                     names[i].data() + names[i].size() <= text.data() + text.size());
      if (i != 0) joined += ',';
      joined += names[i];
      unique.emplace(names[i]);
    }
    FDP_FUZZ_CHECK(joined == text);

    const fdp::AttributeSet set = parser.splitAttributes(text);
    // std::string orders by unsigned bytes, a proper prefix first, as AttributeSet does.
    FDP_FUZZ_CHECK(std::vector<std::string>(unique.begin(), unique.end()) == set.names());
  }
  return 0;
}
