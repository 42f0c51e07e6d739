// Turns one input line into the texts and attribute sets of a schema or a dependency.
#pragma once

#include <string_view>
#include <vector>

#include "model/core/attribute_set.h"

namespace fdp {

/// Stateless; the line syntax has no quoting, escapes or trimming: blanks, tabs and carriage
/// returns belong to the names they touch.
class LineParser {
 public:
  /// The text before the first "->"; empty when the line holds no arrow.
  std::string_view leftSide(std::string_view line) const;
  /// The text after the first "->"; empty when the line holds no arrow.
  std::string_view rightSide(std::string_view line) const;
  /// Cuts a dependency line at its first "->" and splits both sides as splitNames does; without
  /// an arrow both sides are the empty name. Returns whether the line holds an arrow.
  bool splitDependency(std::string_view line, std::vector<std::string_view>& lhs,
                       std::vector<std::string_view>& rhs) const;
  /// The pieces of the text between commas; always at least one name, the empty one included.
  AttributeSet splitAttributes(std::string_view text) const;
  /// The same pieces as splitAttributes, in text order with repeats, viewing into text.
  void splitNames(std::string_view text, std::vector<std::string_view>& names) const;
};

}  // namespace fdp
