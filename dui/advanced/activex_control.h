// "activex" (CDuiActiveX): hosts an in-process COM control inside the
// control rectangle of a skinned dialog. It creates the object by class id
// ("clsid": braced registry form or a ProgID), through the class factory of
// a module of the program folder ("modulename") or CoCreateInstance, gives
// it a site (CActiveXCtrl, activex_site.h), activates it in place and keeps
// it sized with the layout. A windowed control lives in a CActiveXWnd child
// window of the dialog; a windowless one paints through DrawControl.
//
// Creation runs once per control: when "clsid" is read (unless
// "delaycreate" is "true"), when "delaycreate" turns false, or at the first
// SetControlRect. A failed creation is not retried by later layouts; the
// control stays empty and draws nothing.
//
// Hosts of well-known controls (web browser, media player, Flash) derive
// from this class and fill its five own virtual operations:
//   SetDefaultClsid  - runs at the start of every creation; a host sets its
//                      own class id here, whatever "clsid" said.
//   OnObjectCreated  - the object CoCreateInstance made (not one made by a
//                      "modulename" factory), before the site exists.
//   CreateSite       - makes the site (reference count 1) and stores it in
//                      m_pSite; a host with a richer site (events) makes
//                      its own CActiveXCtrl subclass here.
//   OnSiteActivated  - after in-place activation and SetSite: connect event
//                      sinks here (m_pEventCP / m_dwEventCookie are
//                      unadvised by ReleaseControl).
//   Navigate(url)    - loads "url" (after creation, and when "url" changes
//                      while a site exists); the base returns 1.
// This header's layout is relied on by those hosts: add nothing between
// the members, only after them.
//
// UI thread only.
#pragma once

#include "dui/core/control_base.h"
#include "platform/com/ole.h"

class CActiveXCtrl;

class CDuiActiveX : public CControlBase {
 public:
  CDuiActiveX(HWND hWnd, CDuiObject* parent);
  ~CDuiActiveX() override;

  static LPCWSTR GetClassNameStatic() { return u"activex"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawControl(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  void SetControlWndVisible(BOOL visible) override;

  // Own slots, in order (see above).
  virtual void SetDefaultClsid();
  virtual void OnObjectCreated(IUnknown* object);
  virtual CActiveXCtrl* CreateSite();
  virtual void OnSiteActivated();
  virtual int Navigate(const CString& url);

  // Releases what exists, then creates, sites and activates the object.
  // False when no object was made or its activation failed.
  bool CreateControl();
  // Unadvises the event connection, closes and releases the object, and
  // lets go of the site. Safe to call when nothing exists.
  void ReleaseControl();
  // A "skin:" name through the skin table (unknown: ""); a relative path
  // with a "." (a file name) below the program folder; anything else as is.
  CString ResolveMediaPath(const CString& url);

  IOleObject* GetOleObject() const { return m_pUnk; }
  CActiveXCtrl* GetSite() const { return m_pSite; }
  // The window the hosted control paints in: its CActiveXWnd, the dialog
  // window for a windowless control, or null.
  HWND GetHostWnd() const { return m_hwndHost; }
  void SetHostWnd(HWND hwnd) { m_hwndHost = hwnd; }
  const CLSID& GetClsid() const { return m_clsid; }
  const CString& GetModuleName() const { return m_strModuleName; }
  const CString& GetUrl() const { return m_strUrl; }
  BOOL IsCreated() const { return m_bCreated; }
  BOOL IsDelayCreate() const { return m_bDelayCreate; }
  BOOL IsShowContextMenu() const { return m_bShowContextMenu; }
  BOOL IsShowScroll() const { return m_bShowScroll; }

 protected:
  HRESULT SetClsidText(const CString& value, BOOL loading);
  HRESULT SetUrlText(const CString& value, BOOL loading);
  HRESULT SetDelayCreateText(const CString& value, BOOL loading);
  // The object of a "modulename" module's class factory; null when there
  // is none (a module without DllGetClassObject is refused and logged).
  IUnknown* CreateFromModule();

  CLSID m_clsid{};
  CString m_strModuleName;
  CString m_strUrl;
  BOOL m_bCreated = FALSE;
  BOOL m_bDelayCreate = FALSE;
  BOOL m_bShowContextMenu = TRUE;
  BOOL m_bShowScroll = TRUE;
  IOleObject* m_pUnk = nullptr;
  IConnectionPoint* m_pEventCP = nullptr;
  DWORD m_dwEventCookie = 0;
  CActiveXCtrl* m_pSite = nullptr;  // owned: one reference
  HWND m_hwndHost = nullptr;
};
