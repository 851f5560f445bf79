// Skin pictures kept decoded for the controls that change to them again and
// again (the main window's page buttons and page icon, at every page
// switch): each is decoded once and every caller given a copy of it. A
// picture is kept under the name it was asked by and the bytes of the file
// that name found, so a skin that maps the name to another file, or a file
// replaced under the same name, is decoded anew.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

namespace Gdiplus {
class Image;
}

class DuiKeptImages {
 public:
  DuiKeptImages();
  ~DuiKeptImages();
  DuiKeptImages(const DuiKeptImages&) = delete;
  DuiKeptImages& operator=(const DuiKeptImages&) = delete;

  // A copy (the caller's) of the picture `bytes` decode to for `name`,
  // decoded now unless a picture of the same name and bytes is kept; null
  // when they do not decode. `ecm`: the picture's embedded colour
  // management, as for LoadImageFromMemory.
  Gdiplus::Image* Copy(const CString& name, const BYTE* bytes, DWORD size, BOOL ecm);
  // Lets go of every kept picture.
  void Clear();

 private:
  struct Kept;
  std::vector<Kept> m_vecKept;  // the latest used last
};
