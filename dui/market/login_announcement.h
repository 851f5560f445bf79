// "announcement" (CDuiLoginAnnouncement): the announcement box of the login
// dialog. Its constructor builds a frame, a title bar with the captions
// "公告訊息" and "日期", a separator line and a scrolling content pane (a
// slider pane whose items load from the template file
// "sliderpane_announcemect"); the code that fills the box adds one item per
// announcement through the pane. A skin element named like a built-in
// child restyles that child; any other element adds a child of its own.
//
// Built-in children are created through the runtime's factories; one whose
// factory is missing is simply absent (and so are the title bar's children
// when the title bar is), never used as null.
#pragma once

#include "dui/controls/dui_panel.h"
#include "dui/core/dui_weak_ref.h"

class CSliderPane;

class CDuiLoginAnnouncement : public CDuiPanel {
 public:
  static constexpr int kDefaultTitleHeight = 29;

  CDuiLoginAnnouncement(HWND hWnd, CDuiObject* parent);
  ~CDuiLoginAnnouncement() override;
  static LPCWSTR GetClassNameStatic() { return u"announcement"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;

  // One child element of the box's XML: restyles the built-in child of its
  // name, or adds a new child for its tag (an unknown tag is logged and
  // skipped).
  void LoadChildNode(const DuiXmlNode& node);

  int GetTitleHeight() const { return m_nTitleHeight; }
  CDuiPanel* GetTitleArea() const { return m_pTitleArea.Get(); }
  CSliderPane* GetContentPane() const { return m_pContentPane.Get(); }

 private:
  void BuildChildren();
  HRESULT SetTitleHeight(const CString& value, BOOL loading);
  HRESULT SetTitleColor(const CString& value, BOOL loading);

  int m_nTitleHeight = kDefaultTitleHeight;
  DuiWeakRef<CDuiPanel> m_pTitleArea;
  DuiWeakRef<CSliderPane> m_pContentPane;
};
