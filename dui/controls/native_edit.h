// The native edit windows that CDuiEdit puts over its text while it has the
// focus. CVarkelEdit4Dui filters typed, pasted and input-method text with
// its owner's filter, hands keys to its owner first and copies every text
// change back into it; CColorEdit adds the owner's text and background
// colours; CAuctionEdit adds the numeric input kind ("editauction").
//
// The owner (a CDuiEdit) creates, owns and destroys the native object, on
// the dialog's thread. The native object holds its owner by weak reference.
// The owner's handler, reached through a key or a text change notice, may
// delete the owner (and with it this object) or take the native object away
// (a move, a first back colour, a new font) in the middle of a message:
// after such a call the object touches itself only while its owner still
// holds it.
#pragma once

#include <map>

#include "dui/core/color_object.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/edit.h"

class CDuiEdit;

class CVarkelEdit4Dui : public CEdit {
 public:
  explicit CVarkelEdit4Dui(CDuiEdit* owner);
  ~CVarkelEdit4Dui() override;

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CDuiEdit* GetOwnerEdit() const { return m_pOwner; }

 protected:
  // The auction kind checked before the filter; empty for none.
  virtual CString GetAuctionKind() const { return CString(); }

 private:
  bool Filters() const;
  // Text typed, pasted or committed by the input method, filtered as one
  // insertion at the selection (one undo step, one change notice).
  void InsertFiltered(const CString& insert);
  LRESULT OnChar(WPARAM wParam, LPARAM lParam);
  LRESULT OnPaste();
  LRESULT OnImeComposition(WPARAM wParam, LPARAM lParam);
  void GetSelection(int& start, int& end) const;
  CString WindowText() const;

  DuiWeakRef<CDuiEdit> m_pOwner;
  // The first half of a surrogate pair typed, waiting for the second.
  char16_t m_pendingHigh = 0;
};

class CColorEdit : public CVarkelEdit4Dui {
 public:
  CColorEdit(CDuiEdit* owner, const CColorRef& back, const CColorRef& text, BOOL transparent);
  ~CColorEdit() override;

  BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // A new background colour: the next paint asks for it.
  void SetBackColor(COLORREF color);

  COLORREF GetBackColor() { return m_clrBack.GetColor(); }
  COLORREF GetTextColor() { return m_clrText.GetColor(); }
  BOOL IsTransparent() const { return m_bTransparent; }

 private:
  // One brush per colour, made on first use and deleted with the object.
  HBRUSH BrushFor(COLORREF color);

  CColorRef m_clrBack;
  CColorRef m_clrText;
  BOOL m_bTransparent = FALSE;
  std::map<COLORREF, HBRUSH> m_brushes;
};

class CAuctionEdit : public CColorEdit {
 public:
  CAuctionEdit(CDuiEdit* owner, const CColorRef& back, const CColorRef& text, BOOL transparent,
               const CString& kind);
  ~CAuctionEdit() override;

 protected:
  CString GetAuctionKind() const override { return m_strKind; }

 private:
  CString m_strKind;
};
