// Global memory stand-ins: GlobalAlloc, GlobalLock, GlobalUnlock, GlobalFree,
// GlobalSize, backed by the C++ heap. Only movable blocks (GMEM_MOVEABLE) are
// provided: the handle is a block record of ours, GlobalLock gives its
// bytes. A movable block of 0 bytes is a discarded block, as on Windows:
// GlobalLock gives null. GMEM_DDESHARE has no meaning here and is accepted.
// Every call checks that its handle is a live block.
#pragma once

#include "platform/types/wintypes.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_DDESHARE 0x2000u
#define GMEM_SHARE GMEM_DDESHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

#define ERROR_NOT_LOCKED 158L
#define ERROR_DISCARDED 157L

extern "C" {
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked; FALSE once it is unlocked (error code
// ERROR_SUCCESS) or when it was not locked (ERROR_NOT_LOCKED).
BOOL GlobalUnlock(HGLOBAL hMem);
// Null on success, hMem when it is no live block.
HGLOBAL GlobalFree(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
}
