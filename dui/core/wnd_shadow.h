// A top-level window's drop shadow: a layered, click-through popup owned by
// the parent and kept around it. Its per-pixel-alpha picture is computed
// from the parent's window region (shadow_bitmap.h) or drawn from a
// nine-grid image. The shadow follows the parent by subclassing the
// parent's window procedure; a process-wide map from parent handle to
// object lets the procedure find its object.
//
// Lifetime: the parent's procedure is put back and the shadow window
// destroyed when the object goes while the parent still exists, and at the
// parent's WM_NCDESTROY the procedure is restored before the object is
// forgotten, so a parent never calls into a freed object. UI thread only.
//
// Status: shown with the parent, hidden while it is hidden, maximised or
// minimised; a growing parent is rebuilt at its next WM_PAINT (a size drag
// does not rebuild on every step), a shrinking one at once, a move only
// repositions.
#pragma once

#include <cstdint>
#include <vector>

#include "dui/core/shadow_bitmap.h"
#include "platform/base/wintypes.h"
#include "platform/user/messages.h"

namespace Gdiplus {
class Image;
}

class CWndShadow {
 public:
  // Status bits.
  enum : BYTE { kEnabled = 1, kShadowVisible = 2, kParentVisible = 4 };
  static constexpr int kLimit = 20;  // size and offsets lie in -20 .. 20

  CWndShadow();
  virtual ~CWndShadow();
  CWndShadow(const CWndShadow&) = delete;
  CWndShadow& operator=(const CWndShadow&) = delete;

  // Looks up UpdateLayeredWindow and registers the shadow window class
  // once. FALSE when already done or when the function is missing (no
  // shadow can then be made).
  static BOOL Initialize(HINSTANCE instance);
  // Makes the shadow window and subclasses `parent`; nothing when
  // Initialize never succeeded or the object already has a parent.
  void Create(HWND parent);
  // FALSE, nothing changed, outside -20 .. 20. A visible shadow is rebuilt.
  BOOL SetSize(int size);
  BOOL SetPosition(int x, int y);
  // The image is not owned; no rebuild.
  BOOL SetShadowImage(Gdiplus::Image* image, int left, int top, int right, int bottom);

  HWND GetShadowWindow() const { return m_hWnd; }
  HWND GetParentWindow() const { return m_hParent; }
  BYTE GetStatus() const { return m_Status; }
  BOOL IsUpdatePending() const { return m_bUpdate; }
  // The picture the last rebuild laid out, for tests of the look.
  int GetRebuildCount() const { return m_nRebuilds; }

  // The pixels of a parent whose shape is its window region (none: all
  // transparent) with the given look.
  static std::vector<std::uint32_t> MakeShadow(HWND parent, const RECT& parentRect, const ShadowLook& look);

 private:
  static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Update(HWND parent);
  POINT ShadowOrigin(const RECT& parentRect) const;
  void Show();
  void Hide();
  // Puts the parent's procedure back and leaves the map.
  void Detach();
  void OnParentMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
  HWND m_hParent = nullptr;
  WNDPROC m_OriParentProc = nullptr;
  BYTE m_Status = 0;
  ShadowLook m_look;
  WORD m_WndWidth = 0;
  WORD m_WndHeight = 0;
  BOOL m_bUpdate = FALSE;
  Gdiplus::Image* m_pImage = nullptr;
  int m_nImageLeft = 0;
  int m_nImageTop = 0;
  int m_nImageRight = 0;
  int m_nImageBottom = 0;
  int m_nRebuilds = 0;
};
