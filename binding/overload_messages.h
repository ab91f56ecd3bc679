// The texts raised when no form of an overloaded function applies.
#pragma once

namespace binding {

// The longer prototype comes first, the reverse of the order in which Overloaded takes its forms;
// four arguments fit the second line, five the first.
struct InitBufferMismatch {
  // Adjacent literals join into one string, so each piece needs its own newline to keep the
  // prototypes on separate lines.
  static constexpr const char *kText =
      "Wrong number of arguments for overloaded function 'Scrivant_InitBuffer'.\n"
      "  Possible C/C++ prototypes are:\n"
      "    InitBuffer(char *,int,int,int,char *)\n"
      "    InitBuffer(char *,int,int,int)\n";
};

// Both forms take only ints, so the count alone, five or six, tells them apart.
struct DrawEllipseMismatch {
  static constexpr const char *kText =
      "Wrong number of arguments for overloaded function 'Scrivant_DrawEllipse'.\n"
      "  Possible C/C++ prototypes are:\n"
      "    DrawEllipse(int,int,int,int,int,int)\n"
      "    DrawEllipse(int,int,int,int,int)\n";
};

// The forms differ only in the trailing bool: eight arguments or nine.
struct UpdateSelectionMaskMismatch {
  static constexpr const char *kText =
      "Wrong number of arguments for overloaded function 'Scrivant_UpdateSelectionMask'.\n"
      "  Possible C/C++ prototypes are:\n"
      "    UpdateSelectionMask(IImageBuffer *,double,PyObject *,PyObject *,int,int,int,int,bool)\n"
      "    UpdateSelectionMask(IImageBuffer *,double,PyObject *,PyObject *,int,int,int,int)\n";
};

}  // namespace binding
