// File stand-ins: CreateFileW, GetFileSize, ReadFile and CloseHandle over
// POSIX file descriptors. Paths are converted from wchar_t to UTF-8, with
// U+DC80 to U+DCFF standing for the bytes 0x80 to 0xFF of names that are not
// UTF-8; a name holding any other non-character is ERROR_INVALID_NAME. Only
// regular files are opened, without blocking: a directory, FIFO, device or
// socket is ERROR_ACCESS_DENIED. Errors are reported through GetLastError
// with the Windows codes (2 for a missing file, 5 for access denied). Share
// modes have no POSIX counterpart and are not enforced; overlapped
// (asynchronous) reads are not provided.
#pragma once

#include "platform/types/wintypes.h"

#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define FILE_SHARE_READ 0x00000001UL
#define FILE_SHARE_WRITE 0x00000002UL
#define FILE_SHARE_DELETE 0x00000004UL
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_NORMAL 0x00000080UL
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define INVALID_FILE_SIZE 0xFFFFFFFFUL

#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_GEN_FAILURE 31L
#define ERROR_HANDLE_EOF 38L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_NAME 123L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_READ_FAULT 30L

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES *;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED *;

extern "C" {
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// The low 32 bits of the size; the high ones go to *lpFileSizeHigh when it is
// given. INVALID_FILE_SIZE with an error code set on failure.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
// Reads until nNumberOfBytesToRead bytes are in or the end of the file is
// reached; TRUE with fewer bytes at the end of the file.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL CloseHandle(HANDLE hObject);
}
