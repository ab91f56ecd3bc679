// The lifecycle and buffer methods of Scrivant and the methods of the other
// argument families that the benchmark measures, wrapped by the SWIG that the system provides.
// The benchmark calls them side by side with the module's own binding; both
// reach the very same native methods.
%module ScrivantSwig

%{
#include "graphs/histogram_dist.h"
#include "scrivant/scrivant.h"
%}

// A wchar_t const * is a copy of a unicode object's characters, as in the
// module's own binding.
%include <cwstring.i>

typedef int HRESULT;
typedef long LONG;

// Only a pointer to it is passed.
struct HistogramDist;

class CHistogramDist {
 public:
  CHistogramDist();
  ~CHistogramDist();
  HistogramDist *m_pHisdist;
};

// The buffer and its length come from one Python string.
%apply (char *STRING, int LENGTH) { (char *buffer, int length) };

// A label is a unicode object's own characters, not a copy, as in the
// module's own binding.
%typemap(in) wchar_t *label {
  if (!PyUnicode_Check($input)) {
    PyErr_SetString(PyExc_TypeError, "Unicode string expected");
    SWIG_fail;
  }
  $1 = reinterpret_cast<wchar_t *>(PyUnicode_AS_UNICODE($input));
}

class Scrivant {
 public:
  Scrivant();
  ~Scrivant();
  HRESULT Uninitialize();
  HRESULT InitBuffer(char *buffer, int length, int width, int height, char *format = nullptr);
  HRESULT AllocateBuffer();
  HRESULT ReleaseBuffer();
  HRESULT DrawHistogramGraphByStructure(CHistogramDist *ptrHistgramDist);
  HRESULT SetRedEyeColorComponent(int component);
  HRESULT DrawEllipse(int x, int y, int width, int height, int lineWidth, int style = 1);
  HRESULT DrawBrushCursor(int x, int y, int outerRadius, int innerRadius, int lineWidth, int color,
                          int shape, int flags, wchar_t *label);
  HRESULT DrawArrow(int tipX, int tipY, int angle, PyObject *colour);
  PyObject *GetBitmapFromImageFile(const wchar_t *path, int maxWidth, int maxHeight);
  HRESULT UpdateIrregularLine(PyObject *pLstLineMask, bool pointsOnly, double dValue);
};
