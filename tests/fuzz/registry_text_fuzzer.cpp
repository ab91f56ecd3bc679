// Fuzz target: the registry file's text, as the registry reads it from the
// file. Whatever the bytes, reading them never fails badly; and a text that
// reads formats to a text that reads back to the same tree, so a file that a
// write leaves is always read again as it was written. Text values survive
// the UTF-16LE form in which the registry functions hand them out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry_text.h"
#include "platform/text/utf16.h"

namespace {

using winplatform::KeyId;
using winplatform::RegistryTree;

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "registry_text_fuzzer: %s\n", what);
  std::abort();
}

// Every key below the roots, walked without recursion.
void CheckTextValues(const RegistryTree &tree) {
  std::vector<KeyId> pending;
  for (const winplatform::RootKeyName &root : winplatform::kRootKeyNames)
    pending.push_back(RegistryTree::Root(root.root));
  while (!pending.empty()) {
    const KeyId key = pending.back();
    pending.pop_back();
    for (const winplatform::RegistryValue &value : tree.Values(key)) {
      if (value.type != REG_SZ) continue;
      const std::vector<unsigned char> bytes = winplatform::WideToUtf16LeZ(value.text);
      std::wstring back;
      if (!winplatform::Utf16LeToWide(bytes.data(), bytes.size(), &back) || back != value.text)
        Fail("a text value does not survive its UTF-16LE form");
    }
    const std::vector<KeyId> &subkeys = tree.Subkeys(key);
    pending.insert(pending.end(), subkeys.begin(), subkeys.end());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  RegistryTree tree;
  if (!winplatform::ParseRegistryText(text, &tree)) return 0;
  const std::string written = winplatform::FormatRegistryText(tree);
  RegistryTree reread;
  if (!winplatform::ParseRegistryText(written, &reread)) Fail("a written text does not read");
  if (winplatform::FormatRegistryText(reread) != written)
    Fail("a written text does not read back as written");
  CheckTextValues(tree);
  return 0;
}
