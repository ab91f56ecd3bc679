// The channel's prefixes: "[name] " before every narrow and every wide
// message.
//
// Prints read the prefixes on any thread without a lock while DebugMsgInit
// may rename the channel, so no prefix is ever rewritten in place. Each
// distinct channel name gets one immutable record, formed once and kept until
// the module unloads; naming the channel swings the two pointers below to the
// name's record with a release store. A print loads its pointer once
// (acquire) and so always reads one whole prefix, valid while it runs. The
// records are never freed while the module is loaded; there is one per name
// ever used, in practice one.
#pragma once

#include <atomic>
#include <cwchar>

// Both start as empty text.
extern std::atomic<const char *> g_szMsgPrefix;
extern std::atomic<const wchar_t *> g_wszMsgPrefix;

// Points both prefixes at the record of `name`. A name whose prefix does not
// fit a 64-character buffer with its terminator (more than 60 characters)
// changes nothing and returns false.
bool SetMsgPrefix(const char *name);
