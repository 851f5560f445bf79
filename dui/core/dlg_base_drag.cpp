/*
 * Turns mouse positions into drag state: the window drag measures every move from the original
 * press, while the control drag remembers that it has passed its threshold.
 */
#include "dui/core/dlg_base_drag.h"

#include <cstdlib>

#include "dui/core/control_base.h"

bool DuiWindowDrag::TargetFor(CPoint screen, CPoint& topLeft) const {
  if (std::abs(screen.x - press.x) <= kThreshold && std::abs(screen.y - press.y) <= kThreshold) return false;
  // Origin (100, 100), press (300, 200) and mouse (306, 200) give (106, 100), so the first move
  // covers the threshold distance too.
  topLeft = CPoint(origin.x + screen.x - press.x, origin.y + screen.y - press.y);
  return true;
}

// Leaves m_ptStart alone; SetStartPoint supplies it.
void DuiControlDrag::Start(CControlBase* control, const CString& dialog, const CString& text1,
                           const CString& text2, const CString& text3) {
  m_control = control;
  m_bArmed = control != nullptr;
  m_bMoving = FALSE;
  m_strDialog = dialog;
  m_strText1 = text1;
  m_strText2 = text2;
  m_strText3 = text3;
}

bool DuiControlDrag::Track(CPoint point) {
  if (!m_control) m_bArmed = m_bMoving = FALSE;  // the dragged control went away
  if (m_bArmed && (std::abs(point.x - m_ptStart.x) > kThreshold || std::abs(point.y - m_ptStart.y) > kThreshold)) {
    m_bMoving = TRUE;
    // Disarming keeps later moves of the same drag from raising the notice again.
    m_bArmed = FALSE;
    m_bNoticePending = TRUE;
  }
  m_ptLast = m_bMoving ? point : CPoint(-1, -1);
  return m_bMoving;
}

// m_ptStart and m_ptLast keep their values.
void DuiControlDrag::Reset() {
  m_bMoving = m_bArmed = m_bNoticePending = FALSE;
  m_control = nullptr;
  m_strDialog.Empty();
  m_strText1.Empty();
  m_strText2.Empty();
  m_strText3.Empty();
  m_hCursor = nullptr;
}
