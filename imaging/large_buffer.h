// A large block of scratch memory for one decode, mapped on its own and, where
// the kernel offers transparent huge pages on request, backed by them: tens
// of megabytes then cost a few dozen page faults rather than thousands. The
// memory is zero-filled and goes back to the system when the buffer goes.
#pragma once

#include <cstddef>

class LargeBuffer {
 public:
  // size bytes, or no memory (data() null) when they cannot be mapped.
  explicit LargeBuffer(std::size_t size);
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer &) = delete;
  LargeBuffer &operator=(const LargeBuffer &) = delete;

  unsigned char *data() const { return m_data; }

 private:
  void *m_mapping = nullptr;
  std::size_t m_mappedSize = 0;
  unsigned char *m_data = nullptr;
};
