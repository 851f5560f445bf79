/*
 * Hosts the Flash Player and Windows Media Player ActiveX controls as dui controls. Each host
 * names its class id, receives the created object in OnObjectCreated and keeps it as a plain
 * pointer; Navigate and the other player calls then ask that object for its player interface, use
 * it and release it before returning. Calls that take text go through CallWithText, which owns the
 * BSTR for the length of the call. The Flash factory function first consults a registry check
 * whose answer is kept for the whole process.
 */
#include "dui/advanced/player_controls.h"

#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "platform/base/registry.h"
#include "platform/base/stdio_files.h"
#include "platform/com/flash_player.h"
#include "platform/com/media_player.h"
#include "platform/user/user.h"

namespace {

// The registry key and value name of an installed Flash Player.
constexpr const char16_t* kFlashKey = u"SOFTWARE\\Macromedia\\FlashPlayerActiveX";
constexpr const char16_t* kPlayerPathValue = u"PlayerPath";
constexpr DWORD kRegistryTextLength = 1024;

// One player call with a BSTR argument; a failure is logged.
template <typename Interface, typename Method>
HRESULT CallWithText(const char16_t* control, Interface* player, Method method, const char16_t* what,
                     const CString& text) {
  BSTR value = ::SysAllocString(text.GetString());
  const HRESULT hr = (player->*method)(value);
  ::SysFreeString(value);
  if (FAILED(hr)) DuiSystem::LogEvent(4, u"%s: %s failed (0x%08X)", control, what, static_cast<unsigned>(hr));
  return hr;
}

void LogFailure(const char16_t* control, const char16_t* what, HRESULT hr) {
  if (FAILED(hr)) DuiSystem::LogEvent(4, u"%s: %s failed (0x%08X)", control, what, static_cast<unsigned>(hr));
}

// The CDuiActiveX attributes, with any failure given as E_FAIL.
template <typename Host>
HRESULT HostAttribute(Host& self, const CString& name, const CString& value, BOOL loading) {
  // The qualified name bypasses virtual dispatch; a plain SetAttribute call would land in the
  // derived override that called this helper and recurse without end. Success codes pass through
  // unchanged.
  const HRESULT hr = self.CDuiActiveX::SetAttribute(name, value, loading);
  return FAILED(hr) ? E_FAIL : hr;
}

bool ReadFlashPlayerKey() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFlashKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // Starts as true, so a key without any PlayerPath value counts as installed; one path with no
  // file behind it settles the answer as false.
  bool installed = true;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kRegistryTextLength] = {};
    // The buffer is zeroed and two of its 1024 bytes are held back, so at most 1022 bytes are
    // filled and the text below ends in a null even when the registry stores it without one.
    alignas(WCHAR) BYTE data[kRegistryTextLength] = {};
    // Both lengths go in as capacity and come back as the size read, so they must be set again for
    // each value.
    DWORD nameLength = kRegistryTextLength;
    DWORD dataLength = kRegistryTextLength - sizeof(WCHAR);  // room for a terminator
    DWORD type = 0;
    const LSTATUS status = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataLength);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    if (CString(name) != kPlayerPathValue) continue;
    if (::_waccess(reinterpret_cast<const WCHAR*>(data), 0) != 0) {
      installed = false;
      break;
    }
  }
  ::RegCloseKey(key);
  return installed;
}

}  // namespace

bool IsFlashPlayerInstalled() {
  static const bool installed = ReadFlashPlayerKey();
  return installed;
}

CControlBase* AllocIfFlashInstalled(LPCWSTR tag, HWND hWnd, CDuiObject* parent) {
  // The tag is compared first, so other tags cause no registry read here. Null covers a different
  // tag, a missing player and a failed allocation alike.
  if (!DuiTagEquals(tag, CDuiFlashCtrl::GetClassNameStatic()) || !IsFlashPlayerInstalled()) return nullptr;
  return new (std::nothrow) CDuiFlashCtrl(hWnd, parent);
}

// ---- Flash ----

CDuiFlashCtrl::CDuiFlashCtrl(HWND hWnd, CDuiObject* parent) : CDuiActiveX(hWnd, parent) {}
CDuiFlashCtrl::~CDuiFlashCtrl() = default;

BOOL CDuiFlashCtrl::MatchClassName(LPCWSTR name) {
  return DuiTagEquals(name, u"flash") || CDuiActiveX::MatchClassName(name);
}
LPCWSTR CDuiFlashCtrl::GetClassName() { return u"flash"; }
LPCWSTR CDuiFlashCtrl::GetBaseClassName() { return u"activex"; }

HRESULT CDuiFlashCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiFlashCtrl;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"transparent", DuiBoolField<&Self::m_bTransparent>, DuiResult::One},
      {u"vars",
       [](Self& self, const CString& text, BOOL) {
         self.m_strVars = text;
         // Parsed in place: Navigate later passes on the parsed text, not the attribute as
         // written.
         self.ParseDuiString(self.m_strVars);
       },
       DuiResult::One},
  };
  return DuiSetAttribute<CDuiActiveX>(*this, kAttributes, name, value, loading);
}

void CDuiFlashCtrl::SetDefaultClsid() { m_clsid = CLSID_ShockwaveFlash; }

void CDuiFlashCtrl::OnObjectCreated(IUnknown* object) {
  // Kept without AddRef, so it is valid only as long as the base holds the object; Player() checks
  // m_pUnk for that reason.
  m_pPlayer = object;
  IShockwaveFlash* flash = nullptr;
  if (FAILED(object->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(&flash))) || flash == nullptr) {
    DuiSystem::LogEvent(4, u"CDuiFlashCtrl: the object has no Flash interface");
    return;
  }
  // The transparent mode is applied only at this point, before Navigate can hand over a movie;
  // changing the attribute later does not reach the existing player.
  if (m_bTransparent) CallWithText(u"CDuiFlashCtrl", flash, &IShockwaveFlash::put_WMode, u"put_WMode", u"transparent");
  LogFailure(u"CDuiFlashCtrl", u"DisableLocalSecurity", flash->DisableLocalSecurity());
  CallWithText(u"CDuiFlashCtrl", flash, &IShockwaveFlash::put_AllowScriptAccess, u"put_AllowScriptAccess",
               u"always");
  flash->Release();
}

int CDuiFlashCtrl::Navigate(const CString& url) {
  IUnknown* player = Player();
  if (player == nullptr || url.IsEmpty()) return 0;
  IShockwaveFlash* flash = nullptr;
  if (FAILED(player->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(&flash))) || flash == nullptr)
    return 0;
  // m_strUrl keeps the address as given while the player receives the resolved path. The movie is
  // set first, then the variables if there are some, then playback starts; a failed step is logged
  // and the next still runs.
  m_strUrl = url;
  CallWithText(u"CDuiFlashCtrl", flash, &IShockwaveFlash::put_Movie, u"put_Movie", ResolveMediaPath(url));
  if (!m_strVars.IsEmpty())
    CallWithText(u"CDuiFlashCtrl", flash, &IShockwaveFlash::put_FlashVars, u"put_FlashVars", m_strVars);
  LogFailure(u"CDuiFlashCtrl", u"Play", flash->Play());
  flash->Release();
  return 0;
}

// ---- media player ----

CDuiMediaPlayer::CDuiMediaPlayer(HWND hWnd, CDuiObject* parent) : CDuiActiveX(hWnd, parent) {}
CDuiMediaPlayer::~CDuiMediaPlayer() = default;

BOOL CDuiMediaPlayer::MatchClassName(LPCWSTR name) {
  return DuiTagEquals(name, u"mediaplayer") || CDuiActiveX::MatchClassName(name);
}
LPCWSTR CDuiMediaPlayer::GetClassName() { return u"mediaplayer"; }
LPCWSTR CDuiMediaPlayer::GetBaseClassName() { return u"activex"; }

HRESULT CDuiMediaPlayer::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  return HostAttribute(*this, name, value, loading);
}

void CDuiMediaPlayer::SetDefaultClsid() { m_clsid = CLSID_WindowsMediaPlayer; }

void CDuiMediaPlayer::OnObjectCreated(IUnknown* object) { m_pPlayer = object; }

int CDuiMediaPlayer::Navigate(const CString& url) {
  IUnknown* player = Player();
  if (player == nullptr) return 0;
  IWMPPlayer4* media = nullptr;
  if (FAILED(player->QueryInterface(IID_IWMPPlayer4, reinterpret_cast<void**>(&media))) || media == nullptr) {
    DuiSystem::LogEvent(4, u"CDuiMediaPlayer: the object has no player interface");
    return 0;
  }
  // Whatever is loaded is closed first, so an empty url acts as a stop: the player is left without
  // media and m_strUrl keeps its last value.
  LogFailure(u"CDuiMediaPlayer", u"close", media->close());
  if (!url.IsEmpty()) {
    m_strUrl = url;
    CallWithText(u"CDuiMediaPlayer", media, &IWMPPlayer4::put_URL, u"put_URL", ResolveMediaPath(url));
  }
  media->Release();
  return 0;
}

void CDuiMediaPlayer::SetControlWndVisible(BOOL visible) {
  IUnknown* player = Player();
  if (m_hwndHost == nullptr || player == nullptr) return;
  IWMPPlayer4* media = nullptr;
  if (FAILED(player->QueryInterface(IID_IWMPPlayer4, reinterpret_cast<void**>(&media))) || media == nullptr) return;
  if (visible) {
    ::ShowWindow(m_hwndHost, SW_SHOW);
    CallWithText(u"CDuiMediaPlayer", media, &IWMPPlayer4::put_uiMode, u"put_uiMode", u"full");
  } else {
    CallWithText(u"CDuiMediaPlayer", media, &IWMPPlayer4::put_uiMode, u"put_uiMode", u"Invisible");
  }
  media->Release();
}
