// What a cairo status says as a result code. Cairo keeps the first failure of
// a context or a surface, and draws nothing more with it: reading the status
// once after drawing tells whether all of it was done.
#pragma once

#include <cairo.h>

#include "platform/types/wintypes.h"

namespace drawengine {

inline HRESULT FromCairoStatus(cairo_status_t status) {
  switch (status) {
    case CAIRO_STATUS_SUCCESS:
      return S_OK;
    case CAIRO_STATUS_NO_MEMORY:
      return E_OUTOFMEMORY;
    default:
      return E_FAIL;
  }
}

// Of everything drawn with the context.
inline HRESULT StatusResult(cairo_t *cr) { return FromCairoStatus(cairo_status(cr)); }

}  // namespace drawengine
