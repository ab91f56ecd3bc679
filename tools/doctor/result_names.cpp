// The names of the result codes that creating a COM object can answer.
#include "tools/doctor/result_names.h"

#include <cstdio>

#include "platform/com/objbase.h"

namespace doctor {
namespace {

// Turns a result code into text for the doctor's messages, by formatting it in hex and searching a
// small table for its name, with hex alone as the answer when the table has no match.
struct NamedResult {
  HRESULT code;
  const char *name;
};

const NamedResult kNames[] = {
    {S_OK, "S_OK"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_FAIL, "E_FAIL"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
    {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
    {CO_E_ERRORINDLL, "CO_E_ERRORINDLL"},
};

}  // namespace

std::string ResultText(HRESULT hr) {
  char hex[16];
  // The cast gives %X the unsigned value it expects, so E_FAIL, which is -2147467259, becomes
  // 0x80004005. That form takes ten characters and a terminator, which fits the buffer.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(hr));
  for (const NamedResult &named : kNames)
    if (named.code == hr) return std::string(named.name) + " (" + hex + ")";
  return hex;
}

}  // namespace doctor
