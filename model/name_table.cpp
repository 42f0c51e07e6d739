#include "model/name_table.h"

#include <cstring>

namespace fdp {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

std::uint64_t loadWord(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Byte by byte: a call to memcpy for a handful of bytes costs more, and an empty view may carry
// no pointer at all.
std::uint64_t loadTail(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return word;
}

// Names are short: a word-at-a-time multiply-xorshift hash beats a general byte hash here.
std::uint32_t hashOf(std::string_view name) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ name.size();
  const char* p = name.data();
  std::size_t n = name.size();
  for (; n >= 8; p += 8, n -= 8) {
    h = (h ^ loadWord(p)) * 0xff51afd7ed558ccdULL;
    h ^= h >> 32;
  }
  h = (h ^ loadTail(p, n)) * 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 29;
  return static_cast<std::uint32_t>(h >> 32);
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

// A slot holds the name's 32-bit hash above its number plus one; zero marks an empty slot. The
// hash in the slot settles most probes without touching the name and serves again on growth.
std::size_t NameTable::slotOf(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return slot;
    if (entry >> 32 == hash && names_[static_cast<AttributeId>(entry) - 1] == name) return slot;
  }
}

std::optional<AttributeId> NameTable::find(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t entry = slots_[slotOf(name, hashOf(name))];
  if (entry == 0) return std::nullopt;
  return static_cast<AttributeId>(entry) - 1;
}

AttributeId NameTable::intern(std::string_view name) {
  if (2 * (names_.size() + 1) > slots_.size()) grow();
  const std::uint32_t hash = hashOf(name);
  const std::size_t slot = slotOf(name, hash);
  if (slots_[slot] != 0) return static_cast<AttributeId>(slots_[slot]) - 1;
  const auto id = static_cast<AttributeId>(names_.size());
  names_.push_back(store(name));
  prefixes_.push_back(prefixOf(name));
  slots_[slot] = (std::uint64_t{hash} << 32) | (id + 1);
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
  std::vector<std::uint64_t> slots(slots_.empty() ? 16 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint64_t entry : slots_) {
    if (entry == 0) continue;
    std::size_t slot = (entry >> 32) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = entry;
  }
  slots_ = std::move(slots);
}

}  // namespace fdp
