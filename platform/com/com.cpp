// Apartments, class creation, task memory, GUID text, BSTR and VARIANT.
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "platform/com/class_table.h"
#include "platform/com/unknown.h"

// Defined before the two constants below because they copy it; CLSIDFromString also hands it out
// for null text.
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_NULL = GUID_NULL;
const CLSID CLSID_NULL = GUID_NULL;
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ISequentialStream = {0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
const IID IID_IStream = {0x0000000c, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// Per-thread apartment state: how many successful initialisations are
// outstanding and which model the first one chose.
struct Apartment {
  int count = 0;
  // Holds just the COINIT_APARTMENTTHREADED bit or zero, and means something only while count is
  // above zero.
  DWORD model = 0;
};
thread_local Apartment g_apartment;

}  // namespace

// Looks at the apartment bit alone and drops the other flags. A repeat call with the same model
// returns S_FALSE but still counts, so it needs its own CoUninitialize. RPC_E_CHANGED_MODE leaves
// the count alone and must not be balanced.
HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
  const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
  if (g_apartment.count > 0) {
    if (g_apartment.model != model) return RPC_E_CHANGED_MODE;
    ++g_apartment.count;
    return S_FALSE;
  }
  g_apartment.model = model;
  g_apartment.count = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

// A surplus call does nothing, so the count can't go below zero. Once it reaches zero the thread
// may choose the other model.
void CoUninitialize() {
  if (g_apartment.count > 0) --g_apartment.count;
}

// The out pointer is cleared before the other checks, so those failures leave null behind. The
// class context is ignored; the class table alone decides where the class comes from.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (g_apartment.count == 0) return CO_E_NOTINITIALIZED;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  return platform::CreateListedClass(rclsid, riid, ppv);
}

// A request for zero bytes becomes one byte, so a null result means the allocation failed.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }
// The one-byte minimum avoids realloc with size zero, whose result varies between C libraries. On
// failure the old block stays valid and still belongs to the caller.
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb == 0 ? 1 : cb); }
void CoTaskMemFree(LPVOID pv) { std::free(pv); }

namespace {

// Gives -1 for a character that is no hex digit. The terminator counts as one, which stops ReadHex
// at the end of short text.
int HexValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Moves `p` past the digits only on success; on failure `out` may hold a partial value. "1F"
// builds 1, then 1 * 16 + 15 = 31.
bool ReadHex(LPCOLESTR& p, int digits, ULONGLONG& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    const int v = HexValue(p[i]);
    if (v < 0) return false;
    out = (out << 4) | static_cast<ULONGLONG>(v);
  }
  p += digits;
  return true;
}

}  // namespace

// Accepts the braced 8-4-4-4-12 form in either letter case. The parts gather in a local, so
// malformed text leaves the caller's id untouched; null text succeeds with GUID_NULL.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (pclsid == nullptr) return E_INVALIDARG;
  if (lpsz == nullptr) {
    *pclsid = GUID_NULL;
    return S_OK;
  }
  LPCOLESTR p = lpsz;
  GUID g{};
  ULONGLONG v = 0;
  if (*p++ != u'{') return CO_E_CLASSSTRING;
  // When ReadHex fails the || skips the dash test, so `p` is never stepped beyond the terminator
  // and then read.
  if (!ReadHex(p, 8, v) || *p++ != u'-') return CO_E_CLASSSTRING;
  g.Data1 = static_cast<DWORD>(v);
  if (!ReadHex(p, 4, v) || *p++ != u'-') return CO_E_CLASSSTRING;
  g.Data2 = static_cast<WORD>(v);
  if (!ReadHex(p, 4, v) || *p++ != u'-') return CO_E_CLASSSTRING;
  g.Data3 = static_cast<WORD>(v);
  for (int i = 0; i < 8; ++i) {
    // The dash of the last group falls between the second and third byte of Data4.
    if (i == 2 && *p++ != u'-') return CO_E_CLASSSTRING;
    if (!ReadHex(p, 2, v)) return CO_E_CLASSSTRING;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  // The terminator must follow the brace directly, so trailing text is refused.
  if (*p++ != u'}' || *p != 0) return CO_E_CLASSSTRING;
  *pclsid = g;
  return S_OK;
}

// Needs room for 39 characters: 2 braces, 32 digits, 4 dashes and the terminator. Returns that
// count with the terminator included, or 0 with nothing written when the buffer is null or too
// small.
int StringFromGUID2(REFGUID g, LPOLESTR lpsz, int cchMax) {
  constexpr int kLength = 39;
  if (lpsz == nullptr || cchMax < kLength) return 0;
  static const char kDigits[] = "0123456789ABCDEF";
  int pos = 0;
  auto put = [&](ULONGLONG value, int digits) {
    // Writes the highest digit first and keeps leading zeros: 0x0C with two digits gives '0', then
    // 'C'.
    for (int i = digits - 1; i >= 0; --i) lpsz[pos++] = static_cast<WCHAR>(kDigits[(value >> (i * 4)) & 0xF]);
  };
  lpsz[pos++] = u'{';
  put(g.Data1, 8);
  lpsz[pos++] = u'-';
  put(g.Data2, 4);
  lpsz[pos++] = u'-';
  put(g.Data3, 4);
  lpsz[pos++] = u'-';
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  lpsz[pos++] = u'-';
  for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
  lpsz[pos++] = u'}';
  lpsz[pos++] = 0;
  return pos;
}

// BSTR: a 32-bit byte count sits just before the characters, and a
// terminator follows them, so a BSTR also reads as a plain wide string.
namespace {

// Returns a pointer to the characters, not to the start of the block, so only SysFreeString may
// free it. A null `src` gives zeroed contents.
BSTR AllocBstrBytes(const void* src, UINT bytes) {
  auto* block = static_cast<BYTE*>(std::malloc(sizeof(UINT) + bytes + sizeof(OLECHAR) + 1));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &bytes, sizeof(UINT));
  BYTE* chars = block + sizeof(UINT);
  if (src != nullptr) {
    std::memcpy(chars, src, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  // The extra zero byte serves odd byte counts: with 3 bytes, the zeros at offsets 3 to 5 still
  // give a whole zero character at offset 4.
  std::memset(chars + bytes, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(chars);
}

// Needs a non-null BSTR made by AllocBstrBytes; callers test for null first.
UINT ByteCount(BSTR s) {
  UINT bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const BYTE*>(s) - sizeof(UINT), sizeof(UINT));
  return bytes;
}

}  // namespace

// Copies up to the first zero character; text with embedded zeros has to go through
// SysAllocStringLen.
BSTR SysAllocString(const OLECHAR* psz) {
  if (psz == nullptr) return nullptr;
  UINT n = 0;
  while (psz[n] != 0) ++n;
  return SysAllocStringLen(psz, n);
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  // The limit keeps the byte count, and the header and terminator added to it, from wrapping a
  // 32-bit value.
  if (ui > 0x7FFFFFF0u / sizeof(OLECHAR)) return nullptr;
  return AllocBstrBytes(strIn, ui * static_cast<UINT>(sizeof(OLECHAR)));
}

// Copies raw bytes without widening them, so the length may be odd.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
  if (len > 0x7FFFFFF0u) return nullptr;
  return AllocBstrBytes(psz, len);
}

void SysFreeString(BSTR s) {
  if (s != nullptr) std::free(reinterpret_cast<BYTE*>(s) - sizeof(UINT));
}

// Rounds down for an odd byte count: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR s) { return s == nullptr ? 0 : ByteCount(s) / sizeof(OLECHAR); }
UINT SysStringByteLen(BSTR s) { return s == nullptr ? 0 : ByteCount(s); }

// The new string is made before the old one is freed, so `psz` may point into the old string and a
// failed allocation leaves it in place. Null text gives an empty string, not a null BSTR.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (pbstr == nullptr) return FALSE;
  BSTR fresh = psz == nullptr ? SysAllocStringLen(nullptr, 0) : SysAllocString(psz);
  if (fresh == nullptr) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

// Overwrites whatever was there without releasing it; use VariantClear on a variant that already
// holds a value.
void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  std::memset(v, 0, sizeof(VARIANT));
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  // A by-reference variant only points at someone else's value, so nothing is freed for it.
  if ((v->vt & VT_BYREF) == 0) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_UNKNOWN:
        if (v->punkVal != nullptr) v->punkVal->Release();
        break;
      case VT_DISPATCH:
        if (v->pdispVal != nullptr) v->pdispVal->Release();
        break;
      default:
        break;
    }
  }
  // Resetting to VT_EMPTY makes a second clear harmless.
  VariantInit(v);
  return S_OK;
}

// Builds the whole copy before clearing `dest`, so running out of memory leaves `dest` as it was.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT copy = *src;
  if ((src->vt & VT_BYREF) == 0) {
    switch (src->vt) {
      case VT_BSTR:
        if (src->bstrVal != nullptr) {
          // Copies by stored length, so embedded zero characters survive.
          copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
          if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
        }
        break;
      case VT_UNKNOWN:
        if (src->punkVal != nullptr) src->punkVal->AddRef();
        break;
      case VT_DISPATCH:
        if (src->pdispVal != nullptr) src->pdispVal->AddRef();
        break;
      default:
        break;
    }
  }
  // Comes after the AddRef above: if `dest` held the last reference to the same object, clearing
  // it first would destroy the object being copied.
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}
