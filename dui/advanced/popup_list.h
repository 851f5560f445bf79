// CPopupList: the drop-down list of the combo box. A popup window that
// draws its rows itself, follows the mouse with a current ("hover") row,
// scrolls with its own vertical scroll bar and reports a chosen row
// (CTRL_MSG_LIST_SELECT) or a row whose delete button was pressed
// (CTRL_MSG_LIST_DELETE) to the control that opened it, with the row index
// in lParam. Rows are laid out again after every change of rows or of the
// hover row: the hover row and its neighbours grow when some row has a
// description.
//
// UI thread only; lives as long as its window (see CDlgPopup).
#pragma once

#include <memory>
#include <vector>

#include "dui/advanced/dlg_popup.h"

class CDuiScrollVertical;

// The message id the combo box opens its list with.
inline constexpr UINT kPopupListMessage = 0x406;

class CPopupList : public CDlgPopup {
 public:
  struct Row {
    UINT32 nResourceID = 0;
    CString strImageFile;
    std::unique_ptr<Gdiplus::Image> image;
    int imageWidth = 0;
    int imageHeight = 0;
    CString strName;
    CString strDesc;
    CString strDescRight;
    CString strValue;
    CRect rect;
    UINT32 clrText = 0xFF000000;
    UINT32 clrDesc = 0xFF000000;
    UINT32 clrDescRight = 0xFF000000;
  };

  CPopupList();
  ~CPopupList() override;

  static CPopupList* FromHandle(HWND hwnd) { return dynamic_cast<CPopupList*>(CDlgPopup::FromHandle(hwnd)); }

  int AddItem(const CString& name, const CString& desc, const CString& descRight, const CString& value,
              UINT resourceId, const CString& imageFile, UINT32 clrText, UINT32 clrDesc, UINT32 clrDescRight);
  int AddItem(const CString& name, const CString& desc, const CString& value, UINT resourceId,
              const CString& imageFile, UINT32 clrText, UINT32 clrDesc);
  BOOL DeleteItem(int index);
  BOOL GetItemName(int index, CString& name) const;
  BOOL GetItemValue(int index, CString& value) const;
  void SetCurItemByValue(const CString& value);
  void SetFont(const CString& face, int size, int style);
  void SetHoverColor(UINT32 argb) { m_clrHover = argb; }
  void SetBackColor(COLORREF color) { m_clrBack = color; }
  void SetListWidth(int width) { m_nListWidth = width; }
  void SetListHeight(int height) { m_nListHeight = height; }
  void SetNoFrame(int noFrame) { m_nNoFrame = noFrame; }
  BOOL SetHeadImage(UINT resourceId, LPCWSTR type);
  BOOL SetHeadImage(const CString& file);
  BOOL SetDeleteImage(UINT resourceId, LPCWSTR type);
  BOOL SetDeleteImage(const CString& file);
  HRESULT SetScrollImage(const CString& text, BOOL loading = FALSE);
  void SetItemPoint(bool scrollToHover);

  int GetItemCount() const { return static_cast<int>(m_vecItems.size()); }
  const Row& GetItem(int index) const { return m_vecItems[static_cast<size_t>(index)]; }
  int GetHoverItem() const { return m_nHoverItem; }
  int GetContentHeight() const { return m_nContentHeight; }
  bool IsSingleLine() const { return m_bSingleLine; }
  int GetDeleteState() const { return m_nDeleteState; }
  const CRect& GetDeleteRect() const { return m_rcDelete; }
  int GetTextIndent(int index) const;
  CDuiScrollVertical* GetScrollBar() const { return m_pScroll; }
  // How far the rows are drawn up by the scroll bar.
  int GetScrollOffset() const;

  // ---- popup hooks ----
  void DrawPopupBackground(CDC& dc, const CRect& client) override;
  void DrawPopupContent(CDC& dc, const CRect& client) override;
  BOOL OnPopupMouseMove(CPoint point) override;
  BOOL OnPopupLButtonDown(CPoint point) override;
  BOOL OnPopupLButtonUp(CPoint point) override;
  BOOL OnPopupKeyDown(UINT key, UINT repeat, UINT flags) override;

  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  BOOL Load(const DuiXmlNode& node) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL LoadPicture(UINT resourceId, LPCWSTR type, const CString& file, std::unique_ptr<Gdiplus::Image>& image,
                   CSize& frame, int frames);
  void Repaint();
  CRect ClientRect() const;

  CRect m_rcDelete;
  int m_nDeleteState = 0;
  std::vector<Row> m_vecItems;
  int m_nHoverItem = -1;
  int m_nListWidth = 191;
  int m_nListHeight = 0;
  CString m_strFont;
  int m_nFontSize = 14;
  int m_nSmallFontSize = 12;
  int m_nFontStyle = 0;
  UINT32 m_clrHover = 0xE10093D1;
  bool m_bSingleLine = true;
  int m_nContentHeight = 0;
  CDuiScrollVertical* m_pScroll = nullptr;  // owned through the control list
  int m_nScrollWidth = 8;
  COLORREF m_clrBack = 0xFFFFFF;
  std::unique_ptr<Gdiplus::Image> m_pHeadImage;
  CSize m_sizeHead;
  std::unique_ptr<Gdiplus::Image> m_pDeleteImage;
  CSize m_sizeDelete;
  int m_nNoFrame = 0;
};

// The image of a combo item or list row named in XML: "skin:" names are
// resolved; a result without '.' is a PNG resource id, else a file name.
void DuiParseRowImage(const CString& text, UINT32& resourceId, CString& file);
