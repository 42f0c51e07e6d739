// Blocks for LargeAllocator: small ones from malloc, large ones mapped in huge pages.
#include "model/core/internal/large_allocator.h"

#include <sys/mman.h>

#include <cstdlib>

namespace fdp::large_allocation {
namespace {

constexpr std::size_t kLarge = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Rounds up to whole huge pages: 3 MiB becomes 4 MiB, while an exact multiple stays as it is.
std::size_t roundUp(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* allocate(std::size_t bytes) noexcept {
  if (bytes < kLarge) return std::malloc(bytes);
  void* block =
      ::mmap(nullptr, roundUp(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure with MAP_FAILED, which is not null, so it is converted to the nullptr
  // callers test for.
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  ::madvise(block, roundUp(bytes), MADV_HUGEPAGE);
#endif
  return block;
}

void release(void* block, std::size_t bytes) noexcept {
  // The size alone tells malloc blocks from mapped ones, so this threshold must match the one in
  // allocate.
  if (bytes < kLarge) {
    std::free(block);
  } else {
    ::munmap(block, roundUp(bytes));
  }
}

}  // namespace fdp::large_allocation
