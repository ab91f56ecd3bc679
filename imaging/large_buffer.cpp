// Mapping the large scratch buffer of one decode.
#include "imaging/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) {
  if (size == 0 || size > SIZE_MAX - 2 * kHugePage) return;
  // One huge page more than asked, so that the block can start on a huge
  // page's boundary.
  const std::size_t mapped = (size + 2 * kHugePage - 1) / kHugePage * kHugePage;
  void *mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return;
  m_mapping = mapping;
  m_mappedSize = mapped;
  const std::uintptr_t start =
      (reinterpret_cast<std::uintptr_t>(mapping) + kHugePage - 1) & ~(kHugePage - 1);
  m_data = reinterpret_cast<unsigned char *>(start);
  // Only advice: without huge pages the block works the same.
  madvise(m_data, mapped - kHugePage, MADV_HUGEPAGE);
}

LargeBuffer::~LargeBuffer() {
  if (m_mapping != nullptr) munmap(m_mapping, m_mappedSize);
}
