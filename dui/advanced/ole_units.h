// The unit of OLE extents, shared by the advanced controls that host OLE
// objects (the ActiveX control, the rich edit's text services host).
#pragma once

// HIMETRIC units (0.01 mm) per inch.
inline constexpr int kHimetricPerInch = 2540;
