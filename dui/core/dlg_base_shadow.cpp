/*
 * Loads the picture for a dialog's drop shadow and makes the shadow window from it, or from a
 * plain width. Create reads the picture, the edge fields and the size when it runs, so they have
 * to be set before it.
 */
#include "dui/core/dlg_base_shadow.h"

#include "dui/core/dui_system.h"
#include "dui/core/image_helpers.h"
#include "platform/base/wstring.h"
#include "platform/gdiplus/gdiplus.h"

DuiDialogShadow::DuiDialogShadow() = default;
DuiDialogShadow::~DuiDialogShadow() = default;

HRESULT DuiDialogShadow::SetImage(const CString& value, BOOL ecm) {
  m_pImage.reset();
  m_nImageWidth = m_nImageHeight = 0;
  if (value.IsEmpty()) return E_FAIL;
  DuiSystem* dui = DuiSystem::Instance();
  CString file = value;
  if (file.Left(5) == u"skin:") {
    file = dui->GetSkin(file);
    if (file.IsEmpty()) return E_FAIL;
  }
  Gdiplus::Image* image = nullptr;
  if (file.Find(u'.') < 0) {
    const UINT id = static_cast<UINT>(StrToIntW(file));
    if (!LoadImageFromResource(id, u"PNG", ecm, image) && !LoadImageFromResource(id, u"BMP", ecm, image))
      return E_FAIL;
  } else if (!dui->LoadImageFile(file, image, ecm)) {
    return E_FAIL;
  }
  // The loader hands back a raw pointer; from here on m_pImage owns the image and frees it.
  m_pImage.reset(image);
  m_nImageWidth = static_cast<int>(image->GetWidth());
  m_nImageHeight = static_cast<int>(image->GetHeight());
  return 1;
}

void DuiDialogShadow::Create(HWND dialog) {
  // With both a picture and a size the picture wins; with neither, no shadow window is made.
  if (!m_pImage && size <= 0) return;
  CWndShadow::Initialize(DuiSystem::Instance()->GetInstanceHandle());
  m_wndShadow.Create(dialog);
  if (m_pImage) m_wndShadow.SetShadowImage(m_pImage.get(), edgeLeft, edgeTop, edgeRight, edgeBottom);
  else m_wndShadow.SetSize(size);
  m_wndShadow.SetPosition(0, 0);
}
