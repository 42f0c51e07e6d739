#include "model/name_table.h"

#include <cstring>

namespace fdp {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

std::uint64_t load(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  // An empty view may carry no pointer at all.
  if (count != 0) std::memcpy(&word, bytes, count);
  return word;
}

// Names are short: a word-at-a-time multiply-xorshift hash beats a general byte hash here.
std::size_t hashOf(std::string_view name) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ name.size();
  const char* p = name.data();
  std::size_t n = name.size();
  for (; n >= 8; p += 8, n -= 8) {
    h = (h ^ load(p, 8)) * 0xff51afd7ed558ccdULL;
    h ^= h >> 32;
  }
  h = (h ^ load(p, n)) * 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

std::uint64_t prefixOf(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const auto byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0U;
    prefix = (prefix << 8) | byte;
  }
  return prefix;
}

}  // namespace

std::size_t NameTable::slotOf(std::string_view name, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot] != 0) {
    const AttributeId id = slots_[slot] - 1;
    if (hashes_[id] == hash && names_[id] == name) return slot;
    slot = (slot + 1) & mask;
  }
  return slot;
}

std::optional<AttributeId> NameTable::find(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const std::size_t slot = slotOf(name, hashOf(name));
  if (slots_[slot] == 0) return std::nullopt;
  return slots_[slot] - 1;
}

AttributeId NameTable::intern(std::string_view name) {
  if (2 * (names_.size() + 1) > slots_.size()) grow();
  const std::size_t hash = hashOf(name);
  const std::size_t slot = slotOf(name, hash);
  if (slots_[slot] != 0) return slots_[slot] - 1;
  const auto id = static_cast<AttributeId>(names_.size());
  names_.push_back(store(name));
  hashes_.push_back(hash);
  prefixes_.push_back(prefixOf(name));
  slots_[slot] = id + 1;
  return id;
}

std::string_view NameTable::store(std::string_view name) {
  if (name.empty()) return {};
  if (name.size() > freeSize_) {
    // Long names get a block of their own so that the current block's tail is not wasted.
    if (name.size() > kBlockSize / 4) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(name.size()));
      std::memcpy(blocks_.back().get(), name.data(), name.size());
      return {blocks_.back().get(), name.size()};
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    free_ = blocks_.back().get();
    freeSize_ = kBlockSize;
  }
  std::memcpy(free_, name.data(), name.size());
  std::string_view stored(free_, name.size());
  free_ += name.size();
  freeSize_ -= name.size();
  return stored;
}

void NameTable::grow() {
  std::vector<AttributeId> slots(slots_.empty() ? 16 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (AttributeId id = 0; id < names_.size(); ++id) {
    std::size_t slot = hashes_[id] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = id + 1;
  }
  slots_ = std::move(slots);
}

}  // namespace fdp
