// GDI+ over Cairo, Pango and gdk-pixbuf, in namespace Gdiplus as the
// program expects. Pixels follow GDI+: straight ARGB at the interface,
// pixel centres on integer coordinates unless PixelOffsetModeHalf asks
// otherwise, right and bottom edges of filled rectangles exclusive.
#pragma once

#include "platform/gdiplus/gdiplus_brush.h"
#include "platform/gdiplus/gdiplus_graphics.h"
#include "platform/gdiplus/gdiplus_image.h"
#include "platform/gdiplus/gdiplus_path.h"
#include "platform/gdiplus/gdiplus_text.h"
#include "platform/gdiplus/gdiplus_types.h"
