// The resource description: "resource.xml" and the descriptions it includes.
#include "dui/core/dui_dpi.h"
#include "dui/core/dui_system.h"
#include "platform/base/wstring.h"

// Reads one description and, through ReadResourceEntries, the ones it includes, which come back
// here. The current style is replaced by the argument before anything is checked, so even a call
// that returns false has changed it, and a null style clears it.
bool DuiSystem::LoadResource(LPCWSTR path, LPCWSTR style) {
  m_strCurStyle = style ? style : u"";
  if (!path || !*path) return false;
  // The depth is 0 just for the outermost call, so the count covers one whole include tree. The
  // depth limit stops a description that includes itself, but a wide tree needs the count: with
  // two includes in each description, ten levels already mean 1 + 2 + ... + 512 = 1023 reads.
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
  // The disk wins over the archive, and a disk file that fails to parse ends the call; the
  // archive's copy is not tried in its place.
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

namespace {

// The attributes most entries carry, found in one walk of the entry's
// attributes instead of one search each; the first of a name counts, as a
// search by name finds it.
struct EntryAttributes {
  DuiXmlAttribute version, type, lang, style, name, value, file;

  explicit EntryAttributes(const DuiXmlNode& res) {
    struct Slot {
      LPCWSTR name;
      DuiXmlAttribute EntryAttributes::*member;
    };
    static constexpr Slot kSlots[] = {
        {u"type", &EntryAttributes::type},   {u"name", &EntryAttributes::name},
        {u"value", &EntryAttributes::value}, {u"file", &EntryAttributes::file},
        {u"style", &EntryAttributes::style}, {u"lang", &EntryAttributes::lang},
        {u"version", &EntryAttributes::version},
    };
    for (DuiXmlAttribute attribute = res.FirstAttribute(); attribute.IsValid();
         attribute = attribute.Next()) {
      for (const Slot& slot : kSlots) {
        DuiXmlAttribute& found = this->*slot.member;
        // The validity test keeps the first attribute of a name; a repeated one finds its slot
        // taken and is dropped.
        if (!found.IsValid() && attribute.NameEquals(slot.name)) {
          found = attribute;
          break;
        }
      }
    }
  }
};

}  // namespace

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
    const EntryAttributes entry(res);
    // Without an installed switch set IsSwitchOn answers false, so entries with a version are
    // skipped then.
    if (entry.version.HasValue() && !IsSwitchOn(entry.version.GetValue())) continue;
    const DuiXmlAttribute& type = entry.type;
    if (type.ValueEquals(u"res")) {
      if (!applies(entry.lang, language)) continue;
      CString file = entry.file.GetValue();
      if (!m_hResourceZip) file = m_strExePath + file;
      const CString style = m_strCurStyle;
      LoadResource(file, style);
    } else if (type.ValueEquals(u"api")) {
      const CString name = entry.name.GetValue();
      const CString file = entry.file.GetValue();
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
      const CString name = entry.name.GetValue();
      const CString value = entry.value.GetValue();
      // Stored before the name is examined, because InitDpi reads dpiAware back from this table.
      m_mapCfgPool[name] = value;
      if (name == u"defaultStyle") {
        // Entries are filtered as they are read, so a default style, or the suffix InitDpi adds,
        // affects only the entries that follow. One set in an included description also holds for
        // the rest of the including one.
        if (m_strCurStyle.IsEmpty()) m_strCurStyle = value;
      } else if (name == u"dpiAware") {
        InitDpi(_wtoi(res.Attribute(u"dpix").GetValue()), _wtoi(res.Attribute(u"dpiy").GetValue()));
      }
    } else if (type.ValueEquals(u"style")) {
      m_mapStylePool[entry.name.GetValue()] = entry.value.GetValue();
    } else if (type.ValueEquals(u"xml") || type.ValueEquals(u"img")) {
      if (!applies(entry.style, m_strCurStyle)) continue;
      auto& table = type.ValueEquals(u"xml") ? m_mapXmlPool : m_mapSkinPool;
      // The last applicable entry of a name wins, so a style's own entry must follow the general
      // one to replace it.
      table[entry.name.GetValue()] = entry.file.GetValue();
    } else if (type.ValueEquals(u"str")) {
      if (!applies(entry.lang, language)) continue;
      if (!applies(entry.style, m_strCurStyle)) continue;
      m_mapStringPool[entry.name.GetValue()] = entry.value.GetValue();
    } else if (type.ValueEquals(u"font")) {
      ReadFontEntry(res);
    }
  }
}

void DuiSystem::ReadFontEntry(const DuiXmlNode& res) {
  const CString os = res.Attribute(u"os").GetValue();
  if (!os.IsEmpty()) {
    const CString current = GetOSName();
    // An unknown system matches no list, so the entry is left out; an entry without "os" applies
    // everywhere.
    if (current.IsEmpty()) return;
    bool matched = false;
    int start = 0;
    // Items are not trimmed: "win7, win8" lists "win7" and " win8".
    while (start <= os.GetLength() && !matched) {
      // For "win7,win8" the items are characters 0 to 3 and 5 to 8; start then becomes 10, past
      // the length of 9, and the loop ends.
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
  // The styles are bits that add up: bold and underline give 1 + 4 = 5. Only the value "true" sets
  // one.
  if (res.Attribute(u"bold").ValueEquals(u"true")) font.nFontStyle |= 1;
  if (res.Attribute(u"italic").ValueEquals(u"true")) font.nFontStyle |= 2;
  if (res.Attribute(u"underline").ValueEquals(u"true")) font.nFontStyle |= 4;
  if (res.Attribute(u"strikeout").ValueEquals(u"true")) font.nFontStyle |= 8;
  font.strOS = os;
  m_mapFontPool[font.strName] = font;
}
