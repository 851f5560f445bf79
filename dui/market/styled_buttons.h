// Styled buttons: push buttons whose four state backgrounds (normal,
// hover, pressed, disabled) are shapes drawn in colours into the button's
// picture strip, with a title colour per state. The colours come from
// attributes or, by button type, from the colour table's design tokens
// (read when the button is initialised).
//
// "round_button" (CDuiStyledRoundButton): rounded rectangles of radius 3;
// types "solid", "border" and "custom" (the attributes' colours as given).
// Its hover and disabled colours take the alphas of parameters 5 and 6
// (clamped to 0..1). "tag_button" (CDuiStyledTagButton): capsules; types
// "blue", "yellow" and "custom".
//
// "btn-type" belongs to the button base for its own two words
// ("round-solid", "round-border"); the styled buttons read the other words.
#pragma once

#include "dui/controls/dui_button.h"

class CDuiStyledButton : public CDuiButton {
 public:
  enum Format { FormatNone = 0, FormatBorder = 1, FormatFilled = 2 };
  static constexpr int kStates = 4;

  ~CDuiStyledButton() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL OnInit() override;
  void SetControlRect(const CRect& rect) override;
  CColor GetStateTextColor(int state) override;
  // After the button's own slots: the colours and formats of the type, and
  // one state's shape.
  virtual void ApplyStyle() = 0;
  virtual void DrawStateBackground(Gdiplus::Graphics& graphics, const Gdiplus::RectF& rect, DWORD color,
                                   int format) = 0;

  // The strip of the four state pictures at the current size; none for a
  // button of 2 pixels or less across.
  void BuildStateImage();

  DWORD GetTextColor(int state) const { return m_clrTextState[Clamp(state)]; }
  DWORD GetBackColor(int state) const { return m_clrBackState[Clamp(state)]; }
  int GetFormat(int state) const { return m_nFormat[Clamp(state)]; }

 protected:
  CDuiStyledButton(HWND hWnd, CDuiObject* parent);
  static int Clamp(int state) { return state < 0 ? 0 : state >= kStates ? kStates - 1 : state; }
  // The colour with its alpha byte replaced.
  static DWORD WithAlpha(DWORD argb, BYTE alpha) { return (static_cast<DWORD>(alpha) << 24) | (argb & 0xFFFFFF); }
  // A design token of the colour table, read now.
  static DWORD Token(const CString& name);

  DWORD m_clrTextState[kStates] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  DWORD m_clrBackState[kStates] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  int m_nFormat[kStates] = {FormatNone, FormatNone, FormatNone, FormatNone};
};

class CDuiStyledRoundButton : public CDuiStyledButton {
 public:
  enum Type { Solid = 0, Border = 1, Custom = 2 };
  static constexpr float kCornerRadius = 3.0f;

  CDuiStyledRoundButton(HWND hWnd, CDuiObject* parent);
  ~CDuiStyledRoundButton() override;
  static LPCWSTR GetClassNameStatic() { return u"round_button"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void ApplyStyle() override;
  void DrawStateBackground(Gdiplus::Graphics& graphics, const Gdiplus::RectF& rect, DWORD color, int format) override;

  int GetType() const { return m_nType; }
  DWORD GetButtonColor() const { return m_clrButton; }
  // The alpha byte of a parameter in 0..1 (clamped).
  static BYTE ParameterAlpha(float parameter);

 private:
  int m_nType = Solid;
  DWORD m_clrButton = 0xFF000000;
};

class CDuiStyledTagButton : public CDuiStyledButton {
 public:
  enum Type { Blue = 0, Yellow = 1, Custom = 2 };

  CDuiStyledTagButton(HWND hWnd, CDuiObject* parent);
  ~CDuiStyledTagButton() override;
  static LPCWSTR GetClassNameStatic() { return u"tag_button"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void ApplyStyle() override;
  void DrawStateBackground(Gdiplus::Graphics& graphics, const Gdiplus::RectF& rect, DWORD color, int format) override;

  int GetType() const { return m_nType; }

 private:
  int m_nType = Blue;
};
