// The headers nearly every test program reads before a line of its own:
// GoogleTest and the standard library. The build compiles them once and
// every test program starts from that (see project_tests in
// cmake/ProjectTargets.cmake); each test still includes what it uses, so it
// also builds without this file.
//
// Only headers that do not change with the project belong here: a project
// header in this list would rebuild every test program whenever it changes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A CString (platform/mfc/cstring.h) that a failed check shows is printed
// as its text, in UTF-8 between quotes, rather than as the bytes of the
// object. Here, where every test program sees it, as a template over the
// class declared ahead, so that this header reads no project header: it is
// compiled only in a test that prints a CString, which has the class.
// Argument-dependent lookup finds it beside the class, in the global
// namespace, and GoogleTest takes it over its own catch-all printer.
template <typename CharT>
class CStringT;
namespace platform {
std::string Utf16ToUtf8(std::u16string_view text);  // platform/base/utf.h
}  // namespace platform

template <typename CharT>
void PrintTo(const CStringT<CharT>& text, std::ostream* os) {
  if constexpr (sizeof(CharT) == 1) {
    *os << '"' << text.View() << '"';  // CStringA: its bytes as they are
  } else {
    *os << '"' << platform::Utf16ToUtf8(text.View()) << '"';
  }
}
