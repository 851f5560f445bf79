// What the runtime (DuiSystem) needs of a skinned dialog. The runtime keeps
// its dialog lists as pointers to it, deletes the dialogs it owns through
// it, and reaches the main dialog's window (task delivery, broadcasts) and
// timer owner (handler timers) through it. Application dialog builders
// return it.
//
// The dialog base gets all of it by deriving from DuiSystemDialogOf<CDlgBase>
// (below), which maps each operation onto the dialog's own members; then a
// CDlgBase* converts to IDuiSystemDialog* wherever CDlgBase is complete.
#pragma once

#include <new>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/wnd.h"

class CControlBase;
class CDlgBase;
class CDuiHandler;
class CDuiObject;
class CTimer;

// Values dialog creation stores on a new dialog before its window exists.
struct DuiDialogSetup {
  CDuiObject* parent = nullptr;  // the object it was opened from, or null
  CString xmlFile;               // XML template name (empty for XML text)
  CString xmlText;               // the document itself, or empty
  UINT value = 0;                // stored, never read by the framework
  CString tag;                   // set with SetTag when not empty
  CString dialogName;            // replaces the "name" attribute when not empty
};

// Function flags of the "func" attribute that the runtime files shown
// dialogs by.
enum DuiDialogFuncFlag : UINT {
  kDlgFuncAutoOffset = 1,
  kDlgFuncOnlyOne = 2,
  kDlgFuncCustomSave = 4,
  kDlgFuncAmountLimit = 8,
};

class IDuiSystemDialog {
 public:
  // The runtime deletes the dialogs it owns through this.
  virtual ~IDuiSystemDialog() = default;

  // The dialog object; null only for stand-ins that are not a CDlgBase.
  virtual CDlgBase* GetSystemDlgBase() = 0;
  // The object part (id, name, class "dlg", handler).
  virtual CDuiObject* GetSystemObject() = 0;
  // The timer owner part.
  virtual CTimer* GetSystemTimer() = 0;
  virtual HWND GetSystemWindow() = 0;
  // The XML template name (the key of an open dialog).
  virtual CString GetSystemXmlName() = 0;
  // Root kind text: "dlg", "rgn_dlg", "aibot_dlg", ...
  virtual CString GetSystemKind() = 0;
  // A child dialog's host window, used as owner of dialogs it opens; null
  // when it has none.
  virtual HWND GetSystemHostWindow() = 0;
  virtual UINT GetSystemTemplateId() = 0;
  virtual UINT GetSystemFuncFlags() = 0;
  // The dialog's handler (RegisterHandler on a dialog).
  virtual void SetSystemHandler(CDuiHandler* handler) = 0;

  // Body controls searched recursively (base = FALSE), or the base
  // controls and areas (base = TRUE).
  virtual CControlBase* FindSystemControlById(UINT id, BOOL base) = 0;
  virtual CControlBase* FindSystemControlByName(const CString& name, BOOL base) = 0;

  // Creation and showing (DuiSystem::CreateDuiDialog, ShowDuiDialog).
  virtual void SetupForSystem(const DuiDialogSetup& setup) = 0;
  // Creates the window from the template, modeless; FALSE when it fails.
  virtual BOOL CreateSystemWindow(HWND owner) = 0;
  virtual INT_PTR RunSystemModal() = 0;
  // Marks it modeless and shows it; an offset below 170 places it by
  // gravity 7 with that offset.
  virtual void ShowSystemModeless(int placementOffset) = 0;
  virtual void ShowSystemFront() = 0;
  // After a skin change.
  virtual void ReloadSystemBackground() = 0;
  // "close-window:": its close command.
  virtual void CloseFromSystem() = 0;
};

// Builds a dialog object that is not yet a window. The application registers
// one with DuiSystem::SetDialogBuilder; the dialog base registers the
// default (a plain CDlgBase) with DuiSystem::SetDefaultDialogBuilder.
class IDuiDialogBuilder {
 public:
  virtual IDuiSystemDialog* BuildDialog(UINT resourceId, HWND owner, BOOL activate, const CString& xmlFile,
                                        const CString& xmlText) = 0;

 protected:
  ~IDuiDialogBuilder() = default;
};

// The interface over a dialog class D that has the dialog base's members
// (GetXmlFile, GetFuncFlags, GetTemplateId, FindControlById, GetControl, ...).
template <typename D>
class DuiSystemDialogOf : public IDuiSystemDialog {
 public:
  CDlgBase* GetSystemDlgBase() override { return Self(); }
  CDuiObject* GetSystemObject() override { return Self(); }
  CTimer* GetSystemTimer() override { return Self(); }
  HWND GetSystemWindow() override { return Self()->GetSafeHwnd(); }
  CString GetSystemXmlName() override { return Self()->GetXmlFile(); }
  CString GetSystemKind() override {
    const LPCWSTR kind = Self()->GetClassName();
    return CString(kind ? kind : u"");
  }
  HWND GetSystemHostWindow() override { return nullptr; }
  UINT GetSystemTemplateId() override { return Self()->GetTemplateId(); }
  UINT GetSystemFuncFlags() override { return Self()->GetFuncFlags(); }
  void SetSystemHandler(CDuiHandler* handler) override { Self()->SetDuiHandler(handler); }
  CControlBase* FindSystemControlById(UINT id, BOOL base) override {
    return base ? Self()->FindBaseControlById(id) : Self()->FindControlById(id);
  }
  CControlBase* FindSystemControlByName(const CString& name, BOOL base) override {
    return base ? Self()->GetBaseControl(name) : Self()->GetControl(name);
  }
  void SetupForSystem(const DuiDialogSetup& setup) override {
    D* d = Self();
    d->SetAnchorObject(setup.parent);
    d->SetXmlFile(setup.xmlFile);
    d->SetXmlContent(setup.xmlText);
    m_uSystemValue = setup.value;
    if (!setup.tag.IsEmpty()) d->SetTag(setup.tag);
    if (!setup.dialogName.IsEmpty()) d->SetControlValue(CString(), CString(u"name"), setup.dialogName);
  }
  // A modeless dialog made by the framework is the framework's: it goes when
  // its window goes.
  BOOL CreateSystemWindow(HWND owner) override {
    D* d = Self();
    d->SetModeless(TRUE);
    d->SetFrameworkOwned(TRUE);
    return d->Create(d->GetTemplateId(), owner ? CWnd::FromHandle(owner) : nullptr);
  }
  INT_PTR RunSystemModal() override { return Self()->DoModal(); }
  void ShowSystemModeless(int placementOffset) override {
    D* d = Self();
    d->SetModeless(TRUE);
    d->ShowWindow(SW_SHOW);
    if (placementOffset < 170) {
      d->SetGravity(7);
      d->SetCascadeOffset(placementOffset);
      d->PlaceByGravity();
    }
  }
  void ShowSystemFront() override { Self()->ShowFront(); }
  void ReloadSystemBackground() override { Self()->LoadBackgroundImage(); }
  void CloseFromSystem() override { Self()->DoClose(); }

  UINT GetSystemValue() const { return m_uSystemValue; }

 private:
  D* Self() { return static_cast<D*>(this); }
  UINT m_uSystemValue = 0;
};

// A builder of plain dialogs of class D (constructor: template id, parent
// window, activate flag).
template <typename D>
class DuiDialogBuilderOf : public IDuiDialogBuilder {
 public:
  IDuiSystemDialog* BuildDialog(UINT resourceId, HWND owner, BOOL activate, const CString&,
                                const CString&) override {
    return new (std::nothrow) D(resourceId, owner ? CWnd::FromHandle(owner) : nullptr, activate);
  }
};
