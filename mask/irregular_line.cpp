// The irregular (free-hand) selection line: its points and its style.
#include "scrivant/colour_forms.h"
#include "scrivant/scrivant.h"

HRESULT Scrivant::SetIrregularLineStyle(bool dashed, PyObject *colour, bool closed) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  const FourByteColour fourBytes = FourByteColourOf(colour);
  // Reading the colour may run Python code, which may uninitialise this
  // object: the engine is tested again afterwards.
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->SetIrregularLineStyle(dashed, fourBytes.data(), closed);
}
