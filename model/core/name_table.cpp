#include "model/core/name_table.h"

#include <algorithm>
#include <cstring>

namespace fdp {
namespace {

constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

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

std::uint32_t tagOf(std::uint32_t hash, std::size_t length) {
  return (hash & ~std::uint32_t{0xff}) |
         static_cast<std::uint32_t>(std::min<std::size_t>(length, 0xff));
}

}  // namespace

std::uint64_t NameTable::prefixOf(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const auto byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0U;
    prefix = (prefix << 8) | byte;
  }
  return prefix;
}

std::size_t NameTable::slotOf(std::string_view name, std::uint32_t hash,
                              std::uint64_t prefix) const {
  const std::uint32_t tag = tagOf(hash, name.size());
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& entry = slots_[slot];
    if (entry.idPlusOne == 0) return slot;
    // Equal lengths up to eight and equal prefixes make equal names.
    if (entry.tag == tag && entry.prefix == prefix &&
        (name.size() <= 8 || names_[entry.idPlusOne - 1] == name)) {
      return slot;
    }
  }
}

std::optional<AttributeId> NameTable::find(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& entry = slots_[slotOf(name, hashOf(name), prefixOf(name))];
  if (entry.idPlusOne == 0) return std::nullopt;
  return entry.idPlusOne - 1;
}

AttributeId NameTable::intern(std::string_view name) {
  return intern(name, hashOf(name), prefixOf(name));
}

AttributeId NameTable::intern(std::string_view name, std::uint32_t hash, std::uint64_t prefix) {
  // Grown at three quarters full: probes stay short and the table stays small enough to cache.
  if (4 * (names_.size() + 1) > 3 * slots_.size()) grow();
  Slot& entry = slots_[slotOf(name, hash, prefix)];
  if (entry.idPlusOne != 0) return entry.idPlusOne - 1;
  const auto id = static_cast<AttributeId>(names_.size());
  names_.push_back(store(name));
  prefixes_.push_back(prefix);
  hashes_.push_back(hash);
  entry = {prefix, tagOf(hash, name.size()), id + 1};
  return id;
}

void NameTable::internAll(std::span<const std::string_view> names, std::span<AttributeId> ids,
                          std::span<std::uint64_t> prefixes) {
  hashScratch_.resize(names.size());
  const std::size_t mask = slots_.empty() ? 0 : slots_.size() - 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    hashScratch_[i] = hashOf(names[i]);
    // Whole runs on the wide input are 13-15% slower without it (bench/ab.sh, medians of 21).
    if (mask != 0) __builtin_prefetch(&slots_[hashScratch_[i] & mask]);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    prefixes[i] = prefixOf(names[i]);
    ids[i] = intern(names[i], hashScratch_[i], prefixes[i]);
  }
}

void NameTable::prefetch(std::string_view name) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[hashOf(name) & (slots_.size() - 1)]);
}

std::string_view NameTable::store(std::string_view name) {
  if (name.empty()) return {};
  if (name.size() > freeSize_) {
    // Long names get a block of their own so that the current block's tail is not wasted.
    // Plain new[] leaves the block uninitialised; the WebAssembly build's C++ library lacks
    // make_unique_for_overwrite.
    if (name.size() > kBlockSize / 4) {
      blocks_.push_back(std::unique_ptr<char[]>(new char[name.size()]));
      std::memcpy(blocks_.back().get(), name.data(), name.size());
      return {blocks_.back().get(), name.size()};
    }
    blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockSize]));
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
  LargeVector<Slot> slots(slots_.empty() ? 16 : slots_.size() * 2);
  const std::size_t mask = slots.size() - 1;
  // In number order every read is sequential; only the writes into the new table jump.
  for (AttributeId id = 0; id < names_.size(); ++id) {
    std::size_t slot = hashes_[id] & mask;
    while (slots[slot].idPlusOne != 0) slot = (slot + 1) & mask;
    slots[slot] = {prefixes_[id], tagOf(hashes_[id], names_[id].size()), id + 1};
  }
  slots_ = std::move(slots);
}

}  // namespace fdp
