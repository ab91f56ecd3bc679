// The extension module _Scrivant: its type records, its function table and
// init_Scrivant.
#include <Python.h>

#include <new>

#include "binding/arg_numbers.h"
#include "binding/arg_pointers.h"
#include "binding/arg_strings.h"
#include "binding/function_table.h"
#include "binding/overload.h"
#include "binding/type_names.h"
#include "binding/wrapper.h"
#include "graphs/histogram_dist.h"
#include "scrivant/scrivant.h"

namespace {

using namespace binding;

// Every pointer type the module knows, sorted by mangled name.
constexpr TypeName kTypes[] = {
    types::kCHistogramDist, types::kGdiplusBitmap, types::kHistogramDist,
    types::kIImageBuffer,   types::kScrivant,      types::kChar,
    types::kDouble,         types::kFloat,         types::kInt,
    types::kLong,           types::kLongLong,      types::kUnsignedChar,
    types::kUnsignedInt,    types::kUnsignedLong,  types::kUnsignedLongLong,
    types::kUnsignedShort,  types::kWchar,
};
TypeTable<kTypes> g_types;

using NullText = Default<static_cast<char *>(nullptr)>;

// InitBuffer wipes the bytes it is given, so it works on a private copy; its
// shorter form passes no text.
template <class Text>
using InitBufferForm =
    Call<&Scrivant::InitBuffer, Self<Scrivant>, PrivateStringWithLength, Int, Int, Text>;

// The five-integer form draws with style 1.
template <class Style>
using DrawEllipseForm =
    Call<&Scrivant::DrawEllipse, Self<Scrivant>, Int, Int, Int, Int, Int, Style>;

// The cursor commands: four ints, forwarded as they are.
template <auto F>
using FourIntCall = Call<F, Self<Scrivant>, Int, Int, Int, Int>;

// The nine-argument form does not invert the selection.
template <class Invert>
using UpdateSelectionMaskForm =
    Call<&Scrivant::UpdateSelectionMask, Self<Scrivant>, Ptr<IImageBuffer>, Double, Object, Object,
         Int, Int, Int, Int, Invert>;

// The path and the canvas name go with their lengths, so that a zero
// character inside either is refused.
constexpr HRESULT (Scrivant::*kSaveGraphToImage)(wchar_t *, std::size_t, wchar_t *,
                                                 std::size_t) = &Scrivant::SaveGraphToImage;

// A holder that cannot be made gives None.
Owned<CHistogramDist> NewHistogramDist() {
  return Owned<CHistogramDist>{new (std::nothrow) CHistogramDist()};
}

// The member accessors of m_pHisdist. The setter keeps the record it is
// given, null included, and does nothing for a null holder; a record that
// another holder owns, or one that is gone, is refused as argument 2.
PyObject *SetHistogramRecord(CHistogramDist *holder, HistogramDist *record) {
  if (holder != nullptr && !holder->SetRecord(record)) {
    RaiseRefusal(Outcome::kRefused, "CHistogramDist_m_pHisdist_set", 2,
                 Wrapped<HistogramDist>::kType.str);
    return nullptr;
  }
  Py_RETURN_NONE;
}
// The record's pointer object carries its lifetime: it is refused, by any of
// our modules, once the record is gone.
PyObject *GetHistogramRecord(CHistogramDist *holder) {
  Lifetime *lifetime = CHistogramDist::HoldRecordLifetime(holder->m_pHisdist);
  PyObject *record = WrapPointer(holder->m_pHisdist, false, lifetime);
  ReleaseLifetime(lifetime);
  return record;
}

// What the collector sees a view refer to: its callable, which often refers
// back to the window that holds the view.
int VisitScrivant(void *pointee, visitproc visit, void *arg) {
  return static_cast<Scrivant *>(pointee)->VisitCallback(visit, arg);
}

// The holder a Release is called on: when the Release destroyed it, the
// pointer object it came through no longer owns it, so collecting that
// object deletes nothing, and it loses its address, so a later use of it is
// refused.
struct ReleasedHolder : Self<CHistogramDist> {
  void AfterCall(LONG remaining) {
    if (remaining == 0 && Source() != nullptr) {
      Source()->own = 0;
      Source()->ptr = nullptr;
    }
  }
};

using Holder = Self<CHistogramDist>;

PyMethodDef g_functions[] = {
    BINDING_FUNCTION("new_Scrivant", Call<New<Scrivant>>),
    BINDING_FUNCTION("delete_Scrivant", Call<Delete<Scrivant>, Deleted<Scrivant>>),
    BINDING_FUNCTION("Scrivant_Uninitialize", Call<&Scrivant::Uninitialize, Self<Scrivant>>),
    BINDING_FUNCTION("Scrivant_InitBuffer",
                     Overloaded<InitBufferForm<NullText>, InitBufferForm<CharPtr>>),
    BINDING_FUNCTION("Scrivant_AllocateBuffer", Call<&Scrivant::AllocateBuffer, Self<Scrivant>>),
    BINDING_FUNCTION("Scrivant_ReleaseBuffer", Call<&Scrivant::ReleaseBuffer, Self<Scrivant>>),
    BINDING_FUNCTION("Scrivant_DrawTmpGraph", Call<&Scrivant::DrawTmpGraph, Self<Scrivant>>),
    BINDING_FUNCTION("Scrivant_DrawHistogramGraphRGB",
                     Call<&Scrivant::DrawHistogramGraphRGB, Self<Scrivant>, Ptr<int>, Ptr<int>,
                          Ptr<int>, Int, Int>),
    BINDING_FUNCTION(
        "Scrivant_DrawHistogramGraphByStructure",
        Call<&Scrivant::DrawHistogramGraphByStructure, Self<Scrivant>, Ptr<CHistogramDist>>),
    BINDING_FUNCTION("Scrivant_SetHistigramColorComponent",
                     Call<&Scrivant::SetHistigramColorComponent, Self<Scrivant>, Int>),
    BINDING_FUNCTION("Scrivant_SetRedEyeColorComponent",
                     Call<&Scrivant::SetRedEyeColorComponent, Self<Scrivant>, Int>),
    BINDING_FUNCTION("Scrivant_DrawEllipse",
                     Overloaded<DrawEllipseForm<Default<1>>, DrawEllipseForm<Int>>),
    BINDING_FUNCTION("Scrivant_DrawRedEyeCursor", FourIntCall<&Scrivant::DrawRedEyeCursor>),
    BINDING_FUNCTION("Scrivant_drawZigzagLine",
                     Call<&Scrivant::drawZigzagLine, Self<Scrivant>, Int, Int, Object>),
    BINDING_FUNCTION("Scrivant_DrawBrushCursor",
                     Call<&Scrivant::DrawBrushCursor, Self<Scrivant>, Int, Int, Int, Int, Int, Int,
                          Int, Int, WideText>),
    BINDING_FUNCTION("Scrivant_DrawSpotRemovalCursor",
                     FourIntCall<&Scrivant::DrawSpotRemovalCursor>),
    BINDING_FUNCTION("Scrivant_DrawSpotRemovalEllipse",
                     Call<&Scrivant::DrawSpotRemovalEllipse, Self<Scrivant>, Float, Float, Float,
                          Float, Object, Int, Bool, Bool>),
    BINDING_FUNCTION("Scrivant_DrawArrow",
                     Call<&Scrivant::DrawArrow, Self<Scrivant>, Int, Int, Int, Object>),
    BINDING_FUNCTION("Scrivant_DrawToneCurve",
                     Call<&Scrivant::DrawToneCurve, Self<Scrivant>, Object, Int, Int>),
    BINDING_FUNCTION("Scrivant_SetToneCurveColor",
                     Call<&Scrivant::SetToneCurveColor, Self<Scrivant>, Object>),
    BINDING_FUNCTION("Scrivant_SetHistogramColor",
                     Call<&Scrivant::SetHistogramColor, Self<Scrivant>, Object, Object>),
    BINDING_FUNCTION(
        "Scrivant_SaveGraphToImage",
        Call<kSaveGraphToImage, Self<Scrivant>, WideTextWithLength, WideTextWithLength>),
    BINDING_FUNCTION("Scrivant_g_fnCreateBitmapFromStream",
                     Call<&Scrivant::g_fnCreateBitmapFromStream, Self<Scrivant>, StringWithLength>),
    BINDING_FUNCTION(
        "Scrivant_GetBitmapFromImageFile",
        Call<&Scrivant::GetBitmapFromImagePath, Self<Scrivant>, WidePath, Int, Int>),
    BINDING_FUNCTION(
        "Scrivant_UpdateSelectionMask",
        Overloaded<UpdateSelectionMaskForm<Default<false>>, UpdateSelectionMaskForm<Bool>>),
    BINDING_FUNCTION("Scrivant_UpdateIrregularLine",
                     Call<&Scrivant::UpdateIrregularLine, Self<Scrivant>, Object, Bool, Double>),
    BINDING_FUNCTION("Scrivant_SetIrregularLineStyle",
                     Call<&Scrivant::SetIrregularLineStyle, Self<Scrivant>, Bool, Object, Bool>),
    BINDING_FUNCTION("Scrivant_AddIrregularLineBGImgShift",
                     Call<&Scrivant::AddIrregularLineBGImgShift, Self<Scrivant>>),
    BINDING_FUNCTION(
        "Scrivant_TransformMaskPoints",
        Call<&Scrivant::TransformMaskPoints, Self<Scrivant>, Object, Double, Int, Int, Int, Int>),
    BINDING_FUNCTION("Scrivant_MaskHitTest",
                     Call<&Scrivant::MaskHitTest, Self<Scrivant>, Ptr<IImageBuffer>, Int, Int>),
    BINDING_FUNCTION("Scrivant_SetUpdateMaskCB",
                     Call<&Scrivant::SetUpdateMaskCB, Self<Scrivant>, Object>),
    BINDING_FUNCTION("Scrivant_CleanDrawGraph", Call<&Scrivant::CleanDrawGraph, Self<Scrivant>>),
    BINDING_FUNCTION("Scrivant_HideAllPoints", Call<&Scrivant::HideAllPoints, Self<Scrivant>>),
    BINDING_FUNCTION("Scrivant_swigregister", Call<Register<Scrivant>, Object>),
    BINDING_FUNCTION("CHistogramDist_m_pHisdist_set",
                     Call<SetHistogramRecord, Ptr<CHistogramDist>, Disowned<HistogramDist>>),
    BINDING_FUNCTION("CHistogramDist_m_pHisdist_get", Call<GetHistogramRecord, Holder>),
    BINDING_FUNCTION("new_CHistogramDist", Call<NewHistogramDist>),
    BINDING_FUNCTION("delete_CHistogramDist",
                     Call<Delete<CHistogramDist>, Deleted<CHistogramDist>>),
    BINDING_FUNCTION("CHistogramDist_AddRef", Call<&CHistogramDist::AddRef, Holder>),
    BINDING_FUNCTION("CHistogramDist_Release", Call<&CHistogramDist::Release, ReleasedHolder>),
    BINDING_FUNCTION("CHistogramDist_swigregister", Call<Register<CHistogramDist>, Object>),
    BINDING_END_OF_TABLE,
};

}  // namespace

PyMODINIT_FUNC init_Scrivant() {
  InitModule("_Scrivant", g_functions, g_types.module());
  if (TypeRecord *scrivant = RecordOf<Scrivant>()) SetPointeeTraverse(scrivant, VisitScrivant);
}
