// The lifecycle and buffer methods of Scrivant, wrapped by the SWIG that the
// system provides. The benchmark calls them side by side with the module's
// own binding; both reach the very same native methods.
%module ScrivantSwig

%{
#include "scrivant/scrivant.h"
%}

typedef int HRESULT;

// The buffer and its length come from one Python string.
%apply (char *STRING, int LENGTH) { (char *buffer, int length) };

class Scrivant {
 public:
  Scrivant();
  ~Scrivant();
  HRESULT Uninitialize();
  HRESULT InitBuffer(char *buffer, int length, int width, int height, char *format = nullptr);
  HRESULT AllocateBuffer();
  HRESULT ReleaseBuffer();
};
