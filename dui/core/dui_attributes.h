// Attribute tables: how a class declares the XML attributes it owns.
//
// Each class lists its attributes once, as {name, setter, result}, and its
// SetAttribute hands the table to DuiSetAttribute, which asks the base
// class's SetAttribute first and looks in the table only when the base
// answers E_FAIL. So a base class owns its names (a derived class cannot
// take them over), names are compared exactly and case-sensitively, the
// first row with the name wins, and a name that no class in the chain owns
// gives E_FAIL, which lets the loader skip it and a further derived class
// try it. SetAttribute stays the virtual entry point (plug-ins override it);
// the table is what a class writes instead of a chain of name comparisons.
//
// The result column says what the attribute answers (the framework's
// tables give one per attribute): Zero or One always, Loading 1 while
// loading from XML and 0 otherwise, Setter whatever the setter returns. A
// setter that returns E_FAIL (an empty or unusable value) makes the answer
// E_FAIL whatever the column says.
//
// A setter is a function (object, value, loading flag) returning void or
// HRESULT: a captureless lambda written inside the class's SetAttribute
// (which may reach the class's protected members), or one of the field
// setters below.
//
// Example, a control with two attributes of its own:
//
//   HRESULT CDuiGauge::SetAttribute(const CString& name, const CString& value, BOOL loading) {
//     static constexpr DuiAttribute<CDuiGauge> kAttributes[] = {
//         {u"radius", DuiIntField<&CDuiGauge::m_nRadius>, DuiResult::Zero},
//         {u"color", [](CDuiGauge& self, const CString& text, BOOL) { self.m_clr = ParseColor(text); },
//          DuiResult::Zero},
//         {u"mode", [](CDuiGauge& self, const CString& text, BOOL loading) { return self.SetMode(text, loading); },
//          DuiResult::Setter},
//     };
//     return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
//   }
//
// The first template argument is the direct base class. The root of the
// chain (CDuiObject) uses DuiApplyAttribute, which has no base to ask.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

#include "platform/base/wintypes.h"
#include "platform/base/wstring.h"
#include "platform/mfc/cstring.h"

// Boolean attribute text: a positive integer or exactly "true".
BOOL ParseBoolAttribute(const CString& value);

// Expands the string references in square brackets through the runtime's
// string table; text without '[' is left alone without asking the runtime.
void DuiExpandText(CString& text);

enum class DuiResult : unsigned char {
  Zero,     // always 0
  One,      // always 1
  Loading,  // 1 while loading from XML, else 0
  Setter,   // the setter's own answer
};

template <typename T>
struct DuiAttribute {
  using VoidSetter = void (*)(T& object, const CString& value, BOOL loading);
  using ResultSetter = HRESULT (*)(T& object, const CString& value, BOOL loading);

  constexpr DuiAttribute(const char16_t* attributeName, VoidSetter setter, DuiResult answer)
      : name(attributeName), setVoid(setter), result(answer) {}
  constexpr DuiAttribute(const char16_t* attributeName, ResultSetter setter, DuiResult answer)
      : name(attributeName), setResult(setter), result(answer) {}

  const char16_t* name;
  VoidSetter setVoid = nullptr;
  ResultSetter setResult = nullptr;
  DuiResult result;
};

// The row of `table` named `name` applied to `object`; E_FAIL when the
// table has no such row.
template <typename T>
HRESULT DuiApplyAttribute(T& object, std::span<const DuiAttribute<T>> table, const CString& name,
                          const CString& value, BOOL loading) {
  for (const DuiAttribute<T>& row : table) {
    if (name != row.name) continue;
    HRESULT answer = S_OK;
    if (row.setResult) answer = row.setResult(object, value, loading);
    else if (row.setVoid) row.setVoid(object, value, loading);
    if (answer == E_FAIL) return E_FAIL;
    switch (row.result) {
      case DuiResult::Zero: return 0;
      case DuiResult::One: return 1;
      case DuiResult::Loading: return loading ? 1 : 0;
      case DuiResult::Setter: return answer;
    }
    return answer;
  }
  return E_FAIL;
}

template <typename T, std::size_t N>
HRESULT DuiApplyAttribute(T& object, const DuiAttribute<T> (&table)[N], const CString& name, const CString& value,
                          BOOL loading) {
  return DuiApplyAttribute(object, std::span<const DuiAttribute<T>>(table), name, value, loading);
}

// The base class's SetAttribute first (a non-virtual call of Base's own),
// then the class's table when the base does not own the name.
template <typename Base, typename T, std::size_t N>
HRESULT DuiSetAttribute(T& object, const DuiAttribute<T> (&table)[N], const CString& name, const CString& value,
                        BOOL loading) {
  const HRESULT base = object.Base::SetAttribute(name, value, loading);
  if (base != E_FAIL) return base;
  return DuiApplyAttribute(object, std::span<const DuiAttribute<T>>(table), name, value, loading);
}

// Field setters for the common plain fields; `Member` is a pointer to a
// data member of the class (or of a base class whose member the class can
// reach).
//
// The boolean rule (a positive integer or exactly "true").
template <auto Member, typename T>
void DuiBoolField(T& object, const CString& value, BOOL) {
  object.*Member = ParseBoolAttribute(value);
}

// An integer read as a leading decimal number (no digits: 0).
template <auto Member, typename T>
void DuiIntField(T& object, const CString& value, BOOL) {
  object.*Member = static_cast<std::remove_reference_t<decltype(object.*Member)>>(_wtoi(value));
}

// The text as written.
template <auto Member, typename T>
void DuiTextField(T& object, const CString& value, BOOL) {
  object.*Member = value;
}

// A word among `words` into `value` as its index (the words in order give
// 0, 1, ...); E_FAIL, and `value` left alone, for any other text. For a
// setter's answer: {u"mode", [](Self& self, const CString& text, BOOL) {
// return DuiParseWord(text, kModeWords, self.m_nMode); }, DuiResult::Zero}.
template <std::size_t N>
HRESULT DuiParseWord(const CString& text, const char16_t* const (&words)[N], int& value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text == words[i]) {
      value = static_cast<int>(i);
      return S_OK;
    }
  }
  return E_FAIL;
}

// The text with its string references expanded (DuiExpandText).
template <auto Member, typename T>
void DuiExpandedTextField(T& object, const CString& value, BOOL) {
  CString text = value;
  DuiExpandText(text);
  object.*Member = text;
}
