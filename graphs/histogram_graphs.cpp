// The histogram graph: drawn from three channel arrays or from a holder's
// record, whose scale this module works out; the histogram colours and the
// component selection.
#include <memory>
#include <new>

#include "diag/debug_msg.h"
#include "graphs/histogram_dist.h"
#include "graphs/histogram_peak.h"
#include "scrivant/colour_forms.h"
#include "scrivant/engine_call.h"
#include "scrivant/scrivant.h"

HRESULT Scrivant::DrawHistogramGraphRGB(int *red, int *green, int *blue, int count, int peak) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->DrawHistogramGraphRGB(red, green, blue, count, peak);
}

// The peak and the engine call run without the interpreter lock, on a copy
// of the record taken while the lock is held: once the lock goes, another
// Python thread may release, delete or refill the holder, and the record
// must not change or vanish under the call.
HRESULT Scrivant::DrawHistogramGraphByStructure(CHistogramDist *ptrHistgramDist) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  if (ptrHistgramDist == nullptr) {
    DebugMsg("Scrivant::DrawHistogramGraphByStructure Null Pointer : ptrHistgramDist\n");
    return E_POINTER;
  }
  if (ptrHistgramDist->m_pHisdist == nullptr) {
    DebugMsg(
        "Scrivant::DrawHistogramGraphByStructure Null Pointer : ptrHistgramDist->m_pHisdist\n");
    return E_POINTER;
  }
  std::unique_ptr<HistogramDist> record(new (std::nothrow)
                                            HistogramDist(*ptrHistgramDist->m_pHisdist));
  if (!record) return E_OUTOFMEMORY;
  return EngineResultUnlocked(m_pDrawEngine, [&record](IDrawEngine &engine) {
    const int peak = HistogramPeak(*record);
    return engine.DrawHistogramGraphRGB(record->redBins, record->greenBins, record->blueBins,
                                        kHistogramBins, peak);
  });
}

HRESULT Scrivant::SetHistigramColorComponent(int component) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  int value = component;
  return m_pDrawEngine->SetColorComponent(1, &value);
}

// Reading a colour may run Python code that uninitialises this object, so
// the engine is tested again after both are read.
HRESULT Scrivant::SetHistogramColor(PyObject *bars, PyObject *background) {
  if (m_pDrawEngine == nullptr) return E_FAIL;
  if (bars == nullptr || background == nullptr) return E_POINTER;
  const FourByteColour barBytes = FourByteColourOf(bars);
  const FourByteColour backgroundBytes = FourByteColourOf(background);
  if (m_pDrawEngine == nullptr) return E_FAIL;
  return m_pDrawEngine->SetHistogramColor(barBytes.data(), backgroundBytes.data());
}
