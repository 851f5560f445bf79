// CDuiPanel::XDuiPanel: the panel's host interface for the controls inside
// it (and for plug-in modules that show the panel in a window of their own).
#include "dui/controls/dui_panel.h"
#include "dui/core/dui_system.h"
#include "platform/base/debug_output.h"
#include "platform/user/user.h"

HRESULT CDuiPanel::XDuiPanel::QueryInterface(REFIID, void** object) {
  if (object) *object = static_cast<IDuiHostWnd*>(this);
  return 0;
}

ULONG CDuiPanel::XDuiPanel::Release() {
  if (m_nRef == 0) return 0;
  if (m_nRef > 1) return --m_nRef;
  m_nRef = 0;
  // A panel with a parent belongs to it: the last Release frees only a
  // panel that nobody else owns.
  if (!m_panel.GetParent()) {
    delete &m_panel;
    ::OutputDebugStringW(u"A C\"#theClass\" object was deleted!\n");
  }
  return 0;
}

CString CDuiPanel::XDuiPanel::GetAppName() { return DuiSystem::Instance()->GetString(u"APP_NAME"); }
CString CDuiPanel::XDuiPanel::GetAppPath() { return DuiSystem::GetExePath(); }
CString CDuiPanel::XDuiPanel::GetAppVersion() { return DuiSystem::Instance()->GetString(u"APP_VER"); }
int CDuiPanel::XDuiPanel::GetLanguageId() { return DuiSystem::Instance()->GetLanguageId(); }
CString CDuiPanel::XDuiPanel::GetRegistryKey() { return DuiSystem::Instance()->GetConfig(u"APP_REGISTRY"); }
CString CDuiPanel::XDuiPanel::GetNoticeText() { return DuiSystem::Instance()->GetString(u"APP_COPYRIGHT"); }
CString CDuiPanel::XDuiPanel::GetHomeUrl() { return DuiSystem::Instance()->GetString(u"APP_URL_HOME"); }
CString CDuiPanel::XDuiPanel::GetDownloadUrl() { return DuiSystem::Instance()->GetString(u"APP_URL_DOWNLOAD"); }
int CDuiPanel::XDuiPanel::GetRuntimeValue() { return DuiSystem::Instance()->GetAppId(); }

LRESULT CDuiPanel::XDuiPanel::QuerySkinType(int& kind, LPARAM value0, LPARAM value1, LPARAM value2) {
  return DuiSystem::Instance()->QuerySkinType(kind, value0, value1, value2);
}

LRESULT CDuiPanel::XDuiPanel::SetSkinType(int kind, LPARAM value0, LPARAM value1, const CString& text) {
  return DuiSystem::Instance()->SetSkinType(kind, value0, value1, text);
}

BOOL CDuiPanel::XDuiPanel::ClientToScreen(CPoint& point) {
  if (m_panel.GetDialogWnd()) return m_panel.ClientToScreen(point);
  // A panel shown in a window of its own maps through that window.
  HWND own = m_panel.GetHWND();
  return own ? ::ClientToScreen(own, &point) : FALSE;
}

HWND CDuiPanel::XDuiPanel::GetDialogWnd() {
  HWND dialog = m_panel.GetDialogWnd();
  return dialog ? dialog : m_panel.GetHWND();
}

void CDuiPanel::XDuiPanel::SetTooltip(CControlBase*, const CString& text, const CRect& rect, int width,
                                      BOOL useControlWidth) {
  m_panel.SetTooltip(text, rect, width, useControlWidth);
}

void CDuiPanel::XDuiPanel::ClearTooltip() { m_panel.ClearTooltip(); }
void CDuiPanel::XDuiPanel::SetTooltipCtrlID(int id) { m_panel.SetTooltipCtrlID(id); }
int CDuiPanel::XDuiPanel::GetTooltipCtrlID() { return m_panel.GetTooltipCtrlID(); }
