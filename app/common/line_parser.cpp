/*
 * Cuts text at the first arrow and at commas. The pieces are views into the caller's text, so they
 * must not outlive it; splitAttributes alone copies them into strings, to build an AttributeSet.
 */
#include "app/common/line_parser.h"

#include <string>

namespace fdp {
namespace {

constexpr std::string_view kArrow = "->";

}  // namespace

std::string_view LineParser::leftSide(std::string_view line) const {
  const std::size_t at = line.find(kArrow);
  return at == std::string_view::npos ? std::string_view() : line.substr(0, at);
}

std::string_view LineParser::rightSide(std::string_view line) const {
  const std::size_t at = line.find(kArrow);
  return at == std::string_view::npos ? std::string_view() : line.substr(at + kArrow.size());
}

bool LineParser::splitDependency(std::string_view line, std::vector<std::string_view>& lhs,
                                 std::vector<std::string_view>& rhs) const {
  const std::size_t at = line.find(kArrow);
  const bool hasArrow = at != std::string_view::npos;
  // Without an arrow the empty text is still split, so each side holds one empty name and is never
  // an empty vector.
  splitNames(hasArrow ? line.substr(0, at) : std::string_view(), lhs);
  splitNames(hasArrow ? line.substr(at + kArrow.size()) : std::string_view(), rhs);
  return hasArrow;
}

void LineParser::splitNames(std::string_view text, std::vector<std::string_view>& names) const {
  names.clear();
  std::size_t start = 0;
  for (std::size_t comma = text.find(','); comma != std::string_view::npos;
       comma = text.find(',', start)) {
    names.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  // The rest is added even when empty: "A,,B" gives "A", "" and "B", "A," gives "A" and "", and an
  // empty text gives one empty name.
  names.push_back(text.substr(start));
}

AttributeSet LineParser::splitAttributes(std::string_view text) const {
  std::vector<std::string_view> pieces;
  splitNames(text, pieces);
  return AttributeSet::fromNames(std::vector<std::string>(pieces.begin(), pieces.end()));
}

}  // namespace fdp
