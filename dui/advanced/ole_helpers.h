// Small pieces the advanced controls share where they host OLE objects (the
// ActiveX site and control, the rich edit's text services host).
#pragma once

// HIMETRIC units (0.01 mm) per inch: the unit of OLE extents.
inline constexpr int kHimetricPerInch = 2540;

// Lets go of a COM reference held in `pointer`, if any, and clears it.
template <typename T>
void ReleaseAndClear(T*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}
