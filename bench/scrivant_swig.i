// The lifecycle and buffer methods of Scrivant and the methods of the other
// argument families that the benchmark measures, wrapped by the SWIG that the system provides.
// The benchmark calls them side by side with the module's own binding; both
// reach the very same native methods.
%module ScrivantSwig

// Under Python 3 a char * comes from bytes, as the module's pixel data does
// (2.7's str is unaffected).
%begin %{
#define SWIG_PYTHON_STRICT_BYTE_CHAR
%}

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

// A label is a unicode object's own characters under 2.7, not a copy, and a
// copy of them under Python 3, which keeps no wchar_t form of a str: as in
// the module's own binding.
%typemap(in) wchar_t *label {
  if (!PyUnicode_Check($input)) {
    PyErr_SetString(PyExc_TypeError, "Unicode string expected");
    SWIG_fail;
  }
%#if PY_VERSION_HEX >= 0x03000000
  $1 = PyUnicode_AsWideCharString($input, nullptr);
  if ($1 == nullptr) SWIG_fail;
%#else
  $1 = reinterpret_cast<wchar_t *>(PyUnicode_AS_UNICODE($input));
%#endif
}
%typemap(freearg) wchar_t *label {
%#if PY_VERSION_HEX >= 0x03000000
  PyMem_Free($1);
%#endif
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
