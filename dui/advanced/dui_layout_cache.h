// The pictures that split layouts keep of what lies under them (their
// cached rendering, one bitmap of the layout's size), handed on from the
// layouts of a page that goes to those of the page that comes.
//
// A page switch drops the page's layouts and makes the next page's, and
// most of them have sizes the last page had (the outermost layout of every
// split page fills the panel). A bitmap made anew costs its memory mapped,
// cleared and charged to the process, and unmapped again when its layout
// goes: several times the copy that fills it, which overwrites all of it.
// So a layout that goes leaves its bitmap here, and a layout that draws
// for the first time takes one of its size from here before it makes one;
// one that finds none of its size lets go of as much as it makes, so that
// a switch holds no more than the larger of the two pages. What no layout
// took is let go of kKeptCacheMs after it was left, so an idle window
// holds no more than its layouts use.
//
// UI thread only: the bitmaps are kept per thread, and let go of by a
// timer of the thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cdc.h"

namespace dui_layout_cache {

// How long a bitmap no layout took is kept: long enough for the paint that
// follows the switch to take it, short enough that an idle window does not
// keep a page's worth of pictures.
inline constexpr UINT kKeptCacheMs = 1000;

// Leaves the bitmap selected into `memDC` (as `old` was replaced by it),
// `size` large, for a layout to come; `bitmap` and `old` are empty after.
void Leave(CDC& memDC, CBitmap& bitmap, CBitmap*& old, CSize size);

// Selects into `memDC` (made compatible with `dc` when it has no DC yet) a
// bitmap of `size` that a layout left, in place of the one selected now,
// which is left in turn; false, with nothing changed, when none of that
// size is kept (kept ones of other sizes, as many bytes as `size` takes,
// are let go of then). The bitmap holds what it last showed.
bool Take(CDC& dc, CDC& memDC, CBitmap& bitmap, CBitmap*& old, CSize& selectedSize, CSize size);

// The number of bitmaps kept now, for tests.
size_t KeptCount();

}  // namespace dui_layout_cache
