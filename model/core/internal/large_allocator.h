// An allocator for the large flat arrays of the model: big blocks come straight from the kernel
// in huge pages where it offers them, so that filling them costs a page fault per 2 MB rather
// than per 4 KB. Measured with bench/ab.sh on the wide input (fdp_generate wide 2, 7.3 MB),
// medians of 11 interleaved whole runs: 22-28% faster than std::allocator, at a peak RSS of
// 24.2 MB instead of 16.5 MB (each large array may hold up to one huge page more than it
// touches). Private to model/.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace fdp {

namespace large_allocation {
/// At least `bytes` of memory, in huge pages where the kernel offers them; nullptr when
/// memory ran out.
void* allocate(std::size_t bytes) noexcept;
/// Returns a block of allocate(bytes) with the same `bytes`.
void release(void* block, std::size_t bytes) noexcept;
}  // namespace large_allocation

template <class T>
class LargeAllocator {
 public:
  using value_type = T;

  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) {}  // NOLINT: converting like std::allocator

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = large_allocation::allocate(count * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    large_allocation::release(block, count * sizeof(T));
  }

  template <class U>
  friend bool operator==(const LargeAllocator&, const LargeAllocator<U>&) {
    return true;
  }
};

template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace fdp
