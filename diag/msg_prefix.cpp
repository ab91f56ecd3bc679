// Putting the channel's prefix before narrow and wide messages.
#include "diag/msg_prefix.h"

#include <cstdio>
#include <forward_list>
#include <string>

namespace {

constexpr std::size_t kPrefixChars = 64;

struct MsgPrefixRecord {
  std::string name;
  char narrow[kPrefixChars] = {};
  wchar_t wide[kPrefixChars] = {};
};

constexpr char kEmptyNarrow[] = "";
constexpr wchar_t kEmptyWide[] = L"";

// Owns the records. At unload it first points the prefixes back at the
// constant empty texts, so that no late print reads a freed record.
class MsgPrefixRecords {
 public:
  ~MsgPrefixRecords() {
    g_szMsgPrefix.store(kEmptyNarrow, std::memory_order_release);
    g_wszMsgPrefix.store(kEmptyWide, std::memory_order_release);
  }

  // Only DebugMsgInit comes here, on one thread at a time.
  const MsgPrefixRecord *Find(const char *name) const {
    for (const MsgPrefixRecord &record : m_records)
      if (record.name == name) return &record;
    return nullptr;
  }

  // std::forward_list never moves an element, so published records stay put.
  const MsgPrefixRecord *Add(MsgPrefixRecord record) {
    m_records.push_front(std::move(record));
    return &m_records.front();
  }

 private:
  std::forward_list<MsgPrefixRecord> m_records;
};

MsgPrefixRecords &Records() {
  static MsgPrefixRecords records;
  return records;
}

bool FormPrefixes(const char *name, MsgPrefixRecord *record) {
  const int length = std::snprintf(record->narrow, kPrefixChars, "[%s] ", name);
  if (length < 0 || static_cast<std::size_t>(length) >= kPrefixChars) return false;
  // The wide prefix is the narrow name widened by the C runtime's multibyte
  // conversion. In glibc's wide printf that is "%s", which takes a char *
  // ("%S" would take a wchar_t * here, unlike the Windows runtime).
  std::swprintf(record->wide, kPrefixChars, L"[%s] ", name);
  record->name = name;
  return true;
}

}  // namespace

std::atomic<const char *> g_szMsgPrefix{kEmptyNarrow};
std::atomic<const wchar_t *> g_wszMsgPrefix{kEmptyWide};

bool SetMsgPrefix(const char *name) {
  MsgPrefixRecords &records = Records();
  const MsgPrefixRecord *record = records.Find(name);
  if (!record) {
    MsgPrefixRecord formed;
    if (!FormPrefixes(name, &formed)) return false;
    record = records.Add(std::move(formed));
  }
  g_szMsgPrefix.store(record->narrow, std::memory_order_release);
  g_wszMsgPrefix.store(record->wide, std::memory_order_release);
  return true;
}
