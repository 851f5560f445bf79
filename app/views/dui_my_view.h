// "myview" (CDuiMyView): a native-window host whose window comes from a
// plug-in module, chosen by the control's "type" and "param" (their meaning
// is the module's). OnInit asks the quote module, then the trading module,
// hosts what it gets (or nothing) and enters the view registry; the
// destructor takes it out again. With "user_delete" "1" the module keeps the
// view: the control closes it with WM_CLOSE instead of destroying it, and
// once the module has destroyed the window (and with it, perhaps, the
// object) the control no longer touches the object.
//
// The application registers its creator with the framework's control
// factory (tag "myview").
#pragma once

#include "dui/core/native_wnd.h"

class CDuiMyView : public CDuiNativeWnd {
 public:
  CDuiMyView(HWND hWnd, CDuiObject* parent);
  ~CDuiMyView() override;
  static LPCWSTR GetClassNameStatic() { return u"myview"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL OnInit() override;

  const CString& GetViewType() const { return m_strType; }
  const CString& GetViewParam() const { return m_strParam; }
  const CString& GetUserDelete() const { return m_strUserDelete; }

 private:
  CString m_strType;
  CString m_strParam;
  CString m_strUserDelete;
};
