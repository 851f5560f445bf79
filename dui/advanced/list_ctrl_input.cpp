// The list's mouse, keys and messages.
#include "dui/advanced/list_ctrl.h"

BOOL CDuiListCtrl::OnControlMouseMove(UINT, CPoint) { return FALSE; }
BOOL CDuiListCtrl::OnControlLButtonDown(UINT, CPoint) { return FALSE; }
BOOL CDuiListCtrl::OnControlLButtonUp(UINT, CPoint) { return FALSE; }
BOOL CDuiListCtrl::OnControlLButtonDblClk(UINT, CPoint) { return FALSE; }
BOOL CDuiListCtrl::OnControlScroll(BOOL, UINT, CPoint) { return FALSE; }
BOOL CDuiListCtrl::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  return CDuiPanel::OnControlKeyDown(key, repeat, modifier);
}
LRESULT CDuiListCtrl::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CDuiPanel::HandleControlMessage(id, msg, wParam, lParam);
}
