// GlobalAlloc, GlobalLock, GlobalUnlock, GlobalSize and GlobalFree over heap blocks.
#include <atomic>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/memory/winbase_memory.h"

namespace {

// The address of this record is the handle callers hold; the bytes are a separate allocation that
// they reach through GlobalLock.
struct GlobalBlock {
  SIZE_T size;
  unsigned char *bytes;  // null for a discarded (empty) block
  std::atomic<int> locks{0};
};

// The live blocks, so that a freed or made-up handle is refused.
class BlockTable {
 public:
  void Add(GlobalBlock *block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.insert(block);
  }
  GlobalBlock *Find(HGLOBAL handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto *block = static_cast<GlobalBlock *>(handle);
    // The handle is only compared as an address and not dereferenced until it is found, so a
    // made-up value can be looked up.
    return m_blocks.count(block) != 0 ? block : nullptr;
  }
  GlobalBlock *Remove(HGLOBAL handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto *block = static_cast<GlobalBlock *>(handle);
    return m_blocks.erase(block) != 0 ? block : nullptr;
  }

 private:
  std::mutex m_mutex;
  std::unordered_set<GlobalBlock *> m_blocks;
};

BlockTable &Blocks() {
  static BlockTable *table = new BlockTable;  // lives until exit
  return *table;
}

// Sets the last error itself for null and unknown handles, so callers only have to return.
GlobalBlock *Live(HGLOBAL handle) {
  GlobalBlock *block = handle != nullptr ? Blocks().Find(handle) : nullptr;
  if (block == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return block;
}

}  // namespace

extern "C" HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  if ((uFlags & GMEM_MOVEABLE) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  unsigned char *bytes = nullptr;
  // A request for 0 bytes still gives a valid handle, but with null bytes: GlobalLock then reports
  // ERROR_DISCARDED and GlobalSize gives 0.
  if (dwBytes > 0) {
    // The trailing parentheses zero the array; without them the contents are indeterminate.
    bytes = (uFlags & GMEM_ZEROINIT) != 0 ? new (std::nothrow) unsigned char[dwBytes]()
                                          : new (std::nothrow) unsigned char[dwBytes];
    if (bytes == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  auto *block = new (std::nothrow) GlobalBlock{dwBytes, bytes};
  if (block == nullptr) {
    delete[] bytes;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Blocks().Add(block);
  return block;
}

extern "C" LPVOID GlobalLock(HGLOBAL hMem) {
  GlobalBlock *block = Live(hMem);
  if (block == nullptr) return nullptr;
  if (block->bytes == nullptr) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  ++block->locks;
  return block->bytes;
}

extern "C" BOOL GlobalUnlock(HGLOBAL hMem) {
  GlobalBlock *block = Live(hMem);
  if (block == nullptr) return FALSE;
  // A failed exchange reloads locks with the current count, so the zero test is repeated on each
  // round and concurrent unlocks cannot take the count below 0.
  int locks = block->locks.load();
  do {
    if (locks == 0) {
      SetLastError(ERROR_NOT_LOCKED);
      return FALSE;
    }
  } while (!block->locks.compare_exchange_weak(locks, locks - 1));
  // FALSE also means that the last lock is gone, so the error code tells the cases apart. After
  // two locks, the first unlock gives TRUE, the second FALSE with ERROR_SUCCESS and a third FALSE
  // with ERROR_NOT_LOCKED.
  SetLastError(ERROR_SUCCESS);
  return locks - 1 > 0 ? TRUE : FALSE;
}

extern "C" HGLOBAL GlobalFree(HGLOBAL hMem) {
  // Taking the block out of the table first means that a second free of the same handle is
  // refused. The lock count is not consulted.
  GlobalBlock *block = hMem != nullptr ? Blocks().Remove(hMem) : nullptr;
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  delete[] block->bytes;
  delete block;
  return nullptr;
}

extern "C" SIZE_T GlobalSize(HGLOBAL hMem) {
  GlobalBlock *block = Live(hMem);
  return block != nullptr ? block->size : 0;
}
