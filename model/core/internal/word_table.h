// The words that name an enum's values in arguments and text: one table per enum, read both
// ways.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace fdp {

template <class Value>
struct Word {
  Value value;
  const char* word;
};

/// The word of `value`; "" for a value the table leaves out.
template <class Value, std::size_t N>
constexpr const char* wordOf(const Word<Value> (&table)[N], Value value) {
  for (const Word<Value>& entry : table) {
    if (entry.value == value) return entry.word;
  }
  return "";
}

/// The first value whose word `same(typed, word)` accepts, or nothing.
template <class Value, std::size_t N, class Same>
std::optional<Value> valueOf(const Word<Value> (&table)[N], std::string_view typed, Same same) {
  for (const Word<Value>& entry : table) {
    if (same(typed, entry.word)) return entry.value;
  }
  return std::nullopt;
}

}  // namespace fdp
