// "flash" (CDuiFlashCtrl) and "mediaplayer" (CDuiMediaPlayer): hosts of
// the Flash Player and media player controls on CDuiActiveX. Each always
// hosts its own class, whatever "clsid" says, and is created at its first
// layout unless "clsid" or "delaycreate" creates it earlier.
//
// The Flash class is built against its interface but the platform has no
// Flash Player: IsFlashPlayerInstalled reads the player's key through the
// registry, which answers "not found", so the factory gives no control for
// "flash". The media player is the platform's media module.
//
// A player call that fails is logged with the framework log (error level);
// nothing is thrown.
#pragma once

#include "dui/advanced/activex_control.h"

// True when the Flash Player's key exists and every "PlayerPath" value in
// it names an existing file. Asked once per process.
bool IsFlashPlayerInstalled();
// The factory's creator of "flash": a control only when the player is
// installed, otherwise null (no control for the tag).
CControlBase* AllocIfFlashInstalled(LPCWSTR tag, HWND hWnd, CDuiObject* parent);

class CDuiFlashCtrl : public CDuiActiveX {
 public:
  CDuiFlashCtrl(HWND hWnd, CDuiObject* parent);
  ~CDuiFlashCtrl() override;
  static LPCWSTR GetClassNameStatic() { return u"flash"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;

  void SetDefaultClsid() override;
  void OnObjectCreated(IUnknown* object) override;
  int Navigate(const CString& url) override;

  BOOL IsTransparent() const { return m_bTransparent; }
  const CString& GetVars() const { return m_strVars; }

 private:
  // The player object, valid while the hosted object exists (it is that
  // object: ReleaseControl lets go of both).
  IUnknown* Player() const { return m_pUnk != nullptr ? m_pPlayer : nullptr; }

  IUnknown* m_pPlayer = nullptr;
  BOOL m_bTransparent = FALSE;
  CString m_strVars;
};

class CDuiMediaPlayer : public CDuiActiveX {
 public:
  CDuiMediaPlayer(HWND hWnd, CDuiObject* parent);
  ~CDuiMediaPlayer() override;
  static LPCWSTR GetClassNameStatic() { return u"mediaplayer"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // Shown: the window is shown and the picture comes back ("full").
  // Hidden: the picture goes ("Invisible"); the window stays.
  void SetControlWndVisible(BOOL visible) override;

  void SetDefaultClsid() override;
  void OnObjectCreated(IUnknown* object) override;
  int Navigate(const CString& url) override;

 private:
  IUnknown* Player() const { return m_pUnk != nullptr ? m_pPlayer : nullptr; }

  IUnknown* m_pPlayer = nullptr;
};
