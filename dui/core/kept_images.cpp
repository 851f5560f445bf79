#include "dui/core/kept_images.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>

#include "dui/core/image_helpers.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// The pictures kept: the project's bound, room for the main window's page
// buttons (a plain and a chosen picture each, eleven buttons) and its page
// icon (ten pictures). The one used longest ago goes first.
constexpr std::size_t kKeptImages = 40;

std::size_t HashOf(const BYTE* bytes, DWORD size) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

}  // namespace

struct DuiKeptImages::Kept {
  CString name;
  BOOL ecm = FALSE;
  DWORD size = 0;
  std::size_t hash = 0;
  std::unique_ptr<Gdiplus::Image> image;
};

DuiKeptImages::DuiKeptImages() = default;
DuiKeptImages::~DuiKeptImages() = default;

Gdiplus::Image* DuiKeptImages::Copy(const CString& name, const BYTE* bytes, DWORD size, BOOL ecm) {
  if (!bytes || size == 0) return nullptr;
  const std::size_t hash = HashOf(bytes, size);
  auto kept = std::find_if(m_vecKept.begin(), m_vecKept.end(), [&](const Kept& k) {
    return k.hash == hash && k.size == size && k.ecm == ecm && k.name == name;
  });
  if (kept == m_vecKept.end()) {
    Gdiplus::Image* decoded = nullptr;
    if (!LoadImageFromMemory(bytes, size, ecm, decoded) || !decoded) return nullptr;
    if (m_vecKept.size() >= kKeptImages) m_vecKept.erase(m_vecKept.begin());
    m_vecKept.push_back(Kept{name, ecm, size, hash, std::unique_ptr<Gdiplus::Image>(decoded)});
    kept = m_vecKept.end() - 1;
  } else {
    std::rotate(kept, kept + 1, m_vecKept.end());
    kept = m_vecKept.end() - 1;
  }
  return kept->image->Clone();
}

void DuiKeptImages::Clear() { m_vecKept.clear(); }
