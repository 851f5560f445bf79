// The resource description: "resource.xml" and the descriptions it includes.
#include "dui/core/dui_dpi.h"
#include "dui/core/dui_system.h"
#include "platform/base/wstring.h"

bool DuiSystem::LoadResource(LPCWSTR path, LPCWSTR style) {
  m_strCurStyle = style ? style : u"";
  if (!path || !*path) return false;
  if (m_nIncludeDepth == 0) m_nDescriptionsRead = 0;
  if (m_nIncludeDepth >= kMaxIncludeDepth) {
    LogEvent(4, u"DuiSystem::LoadResource %s failed, includes nested too deep", path);
    return false;
  }
  if (m_nDescriptionsRead >= kMaxDescriptionsPerLoad) {
    LogEvent(4, u"DuiSystem::LoadResource %s failed, more than %d descriptions in one load", path,
             kMaxDescriptionsPerLoad);
    return false;
  }
  DuiXmlDocument document;
  const CString name(path);
  const CString diskPath = FindOnDisk(name, true);
  bool parsed = false;
  if (!diskPath.IsEmpty()) {
    const DuiXmlParseResult result = document.LoadFile(diskPath);
    if (!result)
      LogEvent(4, u"DuiSystem::LoadResource %s failed, %S", diskPath.GetString(),
               result.Description());
    parsed = static_cast<bool>(result);
  } else if (m_hResourceZip && ZipContains(name)) {
    parsed = ParseFromArchive(document, name);
  } else {
    return false;
  }
  if (!parsed) return false;
  ++m_nDescriptionsRead;
  ++m_nIncludeDepth;
  ReadResourceEntries(document.Child(u"root"));
  --m_nIncludeDepth;
  return true;
}

// A description holds hundreds of entries: only the values that go into a
// table become CStrings; kinds, switches, languages and styles are compared
// where they lie in the parsed document.
void DuiSystem::ReadResourceEntries(const DuiXmlNode& root) {
  const CString language = GetLanguage();
  // "Absent or empty, or equal to `current`."
  const auto applies = [](const DuiXmlAttribute& limit, const CString& current) {
    return !limit.HasValue() || limit.ValueEquals(current);
  };
  for (DuiXmlNode res = root.Child(u"res"); res.IsValid(); res = res.NextSibling(u"res")) {
    const DuiXmlAttribute version = res.Attribute(u"version");
    if (version.HasValue() && !IsSwitchOn(version.GetValue())) continue;
    const DuiXmlAttribute type = res.Attribute(u"type");
    if (type.ValueEquals(u"res")) {
      if (!applies(res.Attribute(u"lang"), language)) continue;
      CString file = res.Attribute(u"file").GetValue();
      if (!m_hResourceZip) file = m_strExePath + file;
      const CString style = m_strCurStyle;
      LoadResource(file, style);
    } else if (type.ValueEquals(u"api")) {
      const CString name = res.Attribute(u"name").GetValue();
      const CString file = res.Attribute(u"file").GetValue();
      if (name == u"dwmapi") {
        m_strDwmApiPath = file;
      } else if (name == u"msftedit") {
        m_strRichEditPath = file;
      } else if (name == u"riched20") {
        m_strRichEdit20Path = file;
      } else if (IDuiLoadCallback* callback = GetLoadCallback()) {
        callback->OnLoadApi(name, file);
      }
    } else if (type.ValueEquals(u"cfg")) {
      const CString name = res.Attribute(u"name").GetValue();
      const CString value = res.Attribute(u"value").GetValue();
      m_mapCfgPool[name] = value;
      if (name == u"defaultStyle") {
        if (m_strCurStyle.IsEmpty()) m_strCurStyle = value;
      } else if (name == u"dpiAware") {
        InitDpi(_wtoi(res.Attribute(u"dpix").GetValue()), _wtoi(res.Attribute(u"dpiy").GetValue()));
      }
    } else if (type.ValueEquals(u"style")) {
      m_mapStylePool[res.Attribute(u"name").GetValue()] = res.Attribute(u"value").GetValue();
    } else if (type.ValueEquals(u"xml") || type.ValueEquals(u"img")) {
      if (!applies(res.Attribute(u"style"), m_strCurStyle)) continue;
      auto& table = type.ValueEquals(u"xml") ? m_mapXmlPool : m_mapSkinPool;
      table[res.Attribute(u"name").GetValue()] = res.Attribute(u"file").GetValue();
    } else if (type.ValueEquals(u"str")) {
      if (!applies(res.Attribute(u"lang"), language)) continue;
      if (!applies(res.Attribute(u"style"), m_strCurStyle)) continue;
      m_mapStringPool[res.Attribute(u"name").GetValue()] = res.Attribute(u"value").GetValue();
    } else if (type.ValueEquals(u"font")) {
      ReadFontEntry(res);
    }
  }
}

void DuiSystem::ReadFontEntry(const DuiXmlNode& res) {
  const CString os = res.Attribute(u"os").GetValue();
  if (!os.IsEmpty()) {
    const CString current = GetOSName();
    if (current.IsEmpty()) return;
    bool matched = false;
    int start = 0;
    // Items are not trimmed: "win7, win8" lists "win7" and " win8".
    while (start <= os.GetLength() && !matched) {
      int end = os.Find(u',', start);
      if (end < 0) end = os.GetLength();
      if (os.Mid(start, end - start).CompareNoCase(current) == 0) matched = true;
      start = end + 1;
    }
    if (!matched) return;
  }
  DuiFontInfo font;
  font.strName = res.Attribute(u"name").GetValue();
  font.strFont = GetDefaultFont(res.Attribute(u"font").GetValue());
  int size = _wtoi(res.Attribute(u"size").GetValue());
  font.nFontWidth = DuiDpiScale(size);
  if (res.Attribute(u"bold").ValueEquals(u"true")) font.nFontStyle |= 1;
  if (res.Attribute(u"italic").ValueEquals(u"true")) font.nFontStyle |= 2;
  if (res.Attribute(u"underline").ValueEquals(u"true")) font.nFontStyle |= 4;
  if (res.Attribute(u"strikeout").ValueEquals(u"true")) font.nFontStyle |= 8;
  font.strOS = os;
  m_mapFontPool[font.strName] = font;
}
