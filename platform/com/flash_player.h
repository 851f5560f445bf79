// The Flash Player control's interface as the program calls it (in Windows
// order among themselves). No module provides the class here: creating
// CLSID_ShockwaveFlash gives REGDB_E_CLASSNOTREG.
#pragma once

#include "platform/com/ole.h"

extern const CLSID CLSID_ShockwaveFlash;
extern const IID IID_IShockwaveFlash;

struct IShockwaveFlash : IDispatch {
  virtual HRESULT put_WMode(BSTR pVal) = 0;
  virtual HRESULT put_Movie(BSTR pVal) = 0;
  virtual HRESULT Play() = 0;
  virtual HRESULT put_FlashVars(BSTR pVal) = 0;
  virtual HRESULT put_AllowScriptAccess(BSTR pVal) = 0;
  virtual HRESULT DisableLocalSecurity() = 0;

 protected:
  ~IShockwaveFlash() = default;
};
