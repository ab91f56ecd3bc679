// Names of the result codes that creating a COM object can answer.
#pragma once

#include <string>

#include "platform/types/wintypes.h"

namespace doctor {

// "REGDB_E_CLASSNOTREG (0x80040154)"; a code without a name in hex alone.
std::string ResultText(HRESULT hr);

}  // namespace doctor
