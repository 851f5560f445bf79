// The tree's mouse, keys and messages.
#include "dui/advanced/tree_ctrl.h"

BOOL CDuiTreeCtrl::OnControlMouseMove(UINT, CPoint) { return FALSE; }
BOOL CDuiTreeCtrl::OnControlLButtonDown(UINT, CPoint) { return FALSE; }
BOOL CDuiTreeCtrl::OnControlLButtonUp(UINT, CPoint) { return FALSE; }
BOOL CDuiTreeCtrl::OnControlLButtonDblClk(UINT, CPoint) { return FALSE; }
BOOL CDuiTreeCtrl::OnControlRButtonDown(UINT, CPoint) { return FALSE; }
BOOL CDuiTreeCtrl::OnControlScroll(BOOL, UINT, CPoint, int) { return FALSE; }
BOOL CDuiTreeCtrl::OnControlScroll(BOOL, UINT, CPoint) { return FALSE; }
BOOL CDuiTreeCtrl::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  return CDuiPanel::OnControlKeyDown(key, repeat, modifier);
}
LRESULT CDuiTreeCtrl::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CDuiPanel::HandleControlMessage(id, msg, wParam, lParam);
}
BOOL CDuiTreeCtrl::PtInNodeRow(int, CPoint) const { return FALSE; }
BOOL CDuiTreeCtrl::PtInNodeCheck(int, CPoint) const { return FALSE; }
BOOL CDuiTreeCtrl::PtInNodeToggle(int, CPoint) const { return FALSE; }
int CDuiTreeCtrl::HitTestItem(int, CPoint) const { return -1; }
