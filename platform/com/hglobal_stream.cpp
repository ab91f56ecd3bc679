// IStream over an HGLOBAL block, as CreateStreamOnHGlobal makes it.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/com/objidl.h"
#include "platform/memory/winbase_memory.h"

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
extern "C" const IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// {0000000C-0000-0000-C000-000000000046}
extern "C" const IID IID_IStream = {
    0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// The block's bytes, locked for the holder's life (null for an empty block).
class BlockBytes {
 public:
  explicit BlockBytes(HGLOBAL block)
      : m_block(block), m_bytes(static_cast<unsigned char *>(GlobalLock(block))) {}
  // GlobalLock and GlobalUnlock must pair up, so a lock that gave null is not undone here.
  ~BlockBytes() {
    if (m_bytes != nullptr) GlobalUnlock(m_block);
  }
  // A copy would unlock the same block a second time.
  BlockBytes(const BlockBytes &) = delete;
  BlockBytes &operator=(const BlockBytes &) = delete;
  unsigned char *get() const { return m_bytes; }

 private:
  HGLOBAL m_block;
  unsigned char *m_bytes;
};

// The position is the stream's own; like the system's stream, one stream is
// used by one thread at a time. The reference count is atomic.
class HGlobalStream final : public IStream {
 public:
  // The stream keeps only the handle and locks the block afresh for each transfer, so no lock is
  // held between calls.
  HGlobalStream(HGLOBAL block, bool deleteOnRelease)
      : m_block(block), m_deleteOnRelease(deleteOnRelease) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
      *ppvObject = static_cast<IStream *>(this);
      AddRef();
      return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the members are gone after delete this.
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void *pv, ULONG cb, ULONG *pcbRead) override {
    if (pcbRead != nullptr) *pcbRead = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    // The minimum is taken in 64 bits and never exceeds cb, so the cast back to ULONG loses
    // nothing. With a 10-byte block at position 8, a read of 5 gives a count of 2.
    const ULONG count = static_cast<ULONG>(std::min<ULONGLONG>(cb, Remaining()));
    // A zero count skips the lock: an empty block locks to null, which would otherwise turn a read
    // at the end into E_FAIL.
    if (count > 0) {
      BlockBytes bytes(m_block);
      if (bytes.get() == nullptr) return E_FAIL;
      std::memcpy(pv, bytes.get() + m_position, count);
      m_position += count;
    }
    // A short read, even of 0 bytes, still returns S_OK, so a caller learns of the end only from
    // this count.
    if (pcbRead != nullptr) *pcbRead = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void *pv, ULONG cb, ULONG *pcbWritten) override {
    if (pcbWritten != nullptr) *pcbWritten = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    const ULONG count = static_cast<ULONG>(std::min<ULONGLONG>(cb, Remaining()));
    if (count > 0) {
      BlockBytes bytes(m_block);
      if (bytes.get() == nullptr) return E_FAIL;
      std::memcpy(bytes.get() + m_position, pv, count);
      m_position += count;
    }
    if (pcbWritten != nullptr) *pcbWritten = count;
    // The part that fitted stays written and the position has moved past it: 5 bytes at position 8
    // of a 10-byte block store 2, leave the position at 10 and return STG_E_MEDIUMFULL.
    return count == cb ? S_OK : STG_E_MEDIUMFULL;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                 ULARGE_INTEGER *plibNewPosition) override {
    ULONGLONG base;
    switch (dwOrigin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = m_position;
        break;
      case STREAM_SEEK_END:
        base = GlobalSize(m_block);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // A position before the start is refused; one past the end is kept and
    // reads nothing.
    const LONGLONG move = dlibMove.QuadPart;
    // Adding 1 before negating keeps the lowest LONGLONG from overflowing. With base 5, a move of
    // -5 compares 4 with 5 and passes, while -6 compares 5 with 5 and is refused.
    if (move < 0 && static_cast<ULONGLONG>(-(move + 1)) >= base) return STG_E_INVALIDFUNCTION;
    // A negative move relies on unsigned wraparound: base 5 and move -3 give 2.
    const ULONGLONG position = base + static_cast<ULONGLONG>(move);
    // A sum below base after a forward move means the addition wrapped past 64 bits.
    if (move > 0 && position < base) return STG_E_INVALIDFUNCTION;
    // Stored only after both checks, so a refused seek leaves the position as it was.
    m_position = position;
    if (plibNewPosition != nullptr) plibNewPosition->QuadPart = m_position;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *,
                                   ULARGE_INTEGER *) override {
    return E_NOTIMPL;
  }
  // Write copies straight into the block, so there is nothing pending to flush.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG *pstatstg, DWORD grfStatFlag) override {
    if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
    if (grfStatFlag != STATFLAG_DEFAULT && grfStatFlag != STATFLAG_NONAME) return STG_E_INVALIDFLAG;
    // Zeroing leaves the name null and the times 0 whichever flag was passed.
    std::memset(pstatstg, 0, sizeof(*pstatstg));
    pstatstg->type = STGTY_STREAM;  // a memory stream has no name
    pstatstg->cbSize.QuadPart = GlobalSize(m_block);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream **ppstm) override {
    if (ppstm != nullptr) *ppstm = nullptr;
    return E_NOTIMPL;
  }

 private:
  // Private, so outside code cannot delete the stream and its life ends in Release.
  ~HGlobalStream() {
    if (m_deleteOnRelease) GlobalFree(m_block);
  }
  // The size is asked for on each call, not cached. A position past the end yields 0, where a
  // plain subtraction would wrap to a huge count.
  ULONGLONG Remaining() const {
    const ULONGLONG size = GlobalSize(m_block);
    return m_position < size ? size - m_position : 0;
  }

  std::atomic<ULONG> m_references{1};
  HGLOBAL m_block;
  bool m_deleteOnRelease;
  ULONGLONG m_position = 0;
};

}  // namespace

extern "C" HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM *ppstm) {
  if (ppstm == nullptr) return E_INVALIDARG;
  *ppstm = nullptr;
  if (hGlobal == nullptr) return E_NOTIMPL;
  // GlobalSize is 0 both for an empty block and for no block.
  SetLastError(ERROR_SUCCESS);
  // The last error is cleared first because a stale ERROR_INVALID_HANDLE would make a valid empty
  // block look like a bad handle.
  if (GlobalSize(hGlobal) == 0 && GetLastError() == ERROR_INVALID_HANDLE) return E_INVALIDARG;
  // When this allocation fails the block is not freed, even with fDeleteOnRelease, and remains the
  // caller's.
  auto *stream = new (std::nothrow) HGlobalStream(hGlobal, fDeleteOnRelease != FALSE);
  if (stream == nullptr) return E_OUTOFMEMORY;
  *ppstm = stream;
  return S_OK;
}
