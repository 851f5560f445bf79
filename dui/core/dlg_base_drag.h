// The two drags of a skinned dialog.
//
// DuiWindowDrag: a press on empty space of a dialog that does not activate
// moves the window itself once the mouse is more than 5 pixels away from
// the press (screen co-ordinates); the capture change ends it.
//
// DuiControlDrag: a control starts dragging something (StartDragControl):
// the drag is armed until the mouse is more than 3 pixels from the start
// point, then moving until the capture changes; where it ends decides the
// drop. It holds the dragged control weakly: a control deleted meanwhile
// ends nothing and is not reached.
#pragma once

#include "dui/core/dui_weak_ref.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

class CControlBase;

struct DuiWindowDrag {
  // Beyond this distance from the press (either axis) the window moves.
  static constexpr int kThreshold = 5;

  void Start(CPoint screenPress, CPoint windowOrigin) {
    active = TRUE;
    press = screenPress;
    origin = windowOrigin;
  }
  void End() {
    active = FALSE;
    press = origin = CPoint(-1, -1);
  }
  // Where the window goes for the mouse at `screen`; false while the mouse
  // is still within the threshold.
  bool TargetFor(CPoint screen, CPoint& topLeft) const;

  BOOL active = FALSE;
  CPoint press = CPoint(-1, -1);
  CPoint origin = CPoint(-1, -1);
};

class DuiControlDrag {
 public:
  // Beyond this distance from the start point (either axis) the drag moves.
  static constexpr int kThreshold = 3;

  void Start(CControlBase* control, const CString& dialog, const CString& text1, const CString& text2,
             const CString& text3);
  // A mouse move at `point` (client co-ordinates): past the threshold an
  // armed drag starts moving, and its one "visibleRect" notice becomes
  // due. True while moving; the point is then the last point.
  bool Track(CPoint point);
  // True once per drag, when the notice is due; the caller sends it.
  bool NoticeDue() const { return m_bNoticePending; }
  void NoticeSent() { m_bNoticePending = FALSE; }
  // Armed or moving, with the control still there.
  bool InProgress() const { return (m_bArmed || m_bMoving) && m_control; }
  BOOL IsMoving() const { return m_bMoving; }
  void Reset();

  void SetStartPoint(CPoint point) { m_ptStart = point; }
  void SetCursor(HCURSOR cursor) { m_hCursor = cursor; }
  HCURSOR GetCursor() const { return m_hCursor; }
  CPoint GetLastPoint() const { return m_ptLast; }
  CControlBase* GetControl() const { return m_control; }
  const CString& GetDialog() const { return m_strDialog; }
  const CString& GetText1() const { return m_strText1; }
  const CString& GetText2() const { return m_strText2; }
  const CString& GetText3() const { return m_strText3; }

 private:
  BOOL m_bArmed = FALSE;
  BOOL m_bMoving = FALSE;
  BOOL m_bNoticePending = FALSE;
  CPoint m_ptStart;
  CPoint m_ptLast = CPoint(-1, -1);
  DuiWeakRef<CControlBase> m_control;
  CString m_strDialog;
  CString m_strText1;
  CString m_strText2;
  CString m_strText3;
  HCURSOR m_hCursor = nullptr;
};
