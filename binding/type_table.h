// The type records a module brings to the process-wide type list: declared as
// a sorted array of names, laid out as the version-3 module record expects
// (initial records, one cast list per record holding the record itself, and
// the array of the records in use, filled when the module joins the list).
#pragma once

#include <cstddef>
#include <iterator>

#include "binding/runtime_records.h"

namespace binding {

struct TypeName {
  const char *mangled;  // e.g. "_p_Scrivant"
  const char *str;      // e.g. "Scrivant *"; spellings joined by '|'
};

constexpr int CompareMangled(const char *a, const char *b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

template <std::size_t N>
constexpr bool SortedByMangledName(const TypeName (&names)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    if (CompareMangled(names[i - 1].mangled, names[i].mangled) >= 0) return false;
  }
  return true;
}

template <const auto &kNames>
class TypeTable {
 public:
  static constexpr std::size_t kSize = std::size(kNames);
  // Other modules find records by binary search.
  static_assert(SortedByMangledName(kNames), "type names must be sorted by mangled name");

  // Constant: a module's table is laid out at compile time, nothing runs at load.
  constexpr TypeTable() {
    for (std::size_t i = 0; i < kSize; ++i) {
      m_initial[i] = TypeRecord{kNames[i].mangled, kNames[i].str, nullptr, nullptr, nullptr, 0};
      m_casts[i][0] = CastEntry{&m_initial[i], nullptr, nullptr, nullptr};
      m_casts[i][1] = CastEntry{nullptr, nullptr, nullptr, nullptr};
      m_typeInitial[i] = &m_initial[i];
      m_castInitial[i] = m_casts[i];
      m_types[i] = nullptr;
    }
    m_types[kSize] = nullptr;
    m_module = ModuleRecord{m_types, kSize, nullptr, m_typeInitial, m_castInitial, nullptr};
  }
  TypeTable(const TypeTable &) = delete;
  TypeTable &operator=(const TypeTable &) = delete;

  ModuleRecord &module() { return m_module; }

 private:
  TypeRecord m_initial[kSize]{};
  CastEntry m_casts[kSize][2]{};
  TypeRecord *m_types[kSize + 1]{};
  TypeRecord *m_typeInitial[kSize]{};
  CastEntry *m_castInitial[kSize]{};
  ModuleRecord m_module{};
};

}  // namespace binding
