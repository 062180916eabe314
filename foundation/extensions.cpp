/*
 * Converts the case of UTF-8 names and clears or visits the children of a scene object. The case
 * functions decode one character at a time, map it and append the result, copying bytes they do
 * not change. ASCII letters are handled directly, and other characters go through one shared
 * locale.
 */
#include "foundation/extensions.h"

#include <cwctype>
#include <locale>

#include "platform/core/utf8.h"

namespace {

using pf::utf8::Decode;
using pf::utf8::kInvalid;

const std::locale& UnicodeLocale() {
  // Made once and kept. The constructor throws on a system without C.UTF-8, and the classic locale
  // then stands in.
  static const std::locale locale = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::exception&) {
      return std::locale::classic();
    }
  }();
  return locale;
}

bool IsUpper(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return c != kInvalid && std::isupper(static_cast<wchar_t>(c), UnicodeLocale());
}
char32_t Lower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return static_cast<char32_t>(std::tolower(static_cast<wchar_t>(c), UnicodeLocale()));
}
char32_t Upper(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  return static_cast<char32_t>(std::toupper(static_cast<wchar_t>(c), UnicodeLocale()));
}

// Writes the character mapped, or the original bytes when it is not a letter that maps.
void AppendMapped(const std::string& text, size_t from, size_t to, char32_t c, char32_t (*map)(char32_t),
                  std::string& out) {
  // Invalid input skips the map and is copied as its original bytes, so malformed text is not
  // altered here.
  char32_t mapped = c == kInvalid ? c : map(c);
  if (mapped == c)
    out.append(text, from, to - from);
  else
    pf::utf8::Append(mapped, out);
}

std::string MapFirst(const std::string& text, char32_t (*map)(char32_t)) {
  if (text.empty()) return "";
  size_t i = 0;
  char32_t first = Decode(text, i);
  std::string out;
  AppendMapped(text, 0, i, first, map, out);
  out.append(text, i, std::string::npos);
  return out;
}

}  // namespace

std::string StringExtensions::ToSnakeCase(const std::string& text) {
  size_t count = 0;
  // Counts characters, not bytes, and stops at two: a single letter of two bytes is returned
  // unchanged.
  for (size_t i = 0; i < text.size() && count < 2; ++count) Decode(text, i);
  if (count < 2) return text;
  std::string out;
  size_t i = 0;
  char32_t first = Decode(text, i);
  AppendMapped(text, 0, i, first, Lower, out);
  while (i < text.size()) {
    size_t from = i;
    char32_t c = Decode(text, i);
    // "ABC" gives "a" before the loop, then "_b" and "_c" here.
    if (IsUpper(c)) {
      out += '_';
      pf::utf8::Append(Lower(c), out);
    } else {
      out.append(text, from, i - from);
    }
  }
  return out;
}

std::string StringExtensions::ToCapitalizedCase(const std::string& text) { return MapFirst(text, Upper); }
std::string StringExtensions::ToLowerizeCase(const std::string& text) { return MapFirst(text, Lower); }

void TransformExtensions::RemoveAllChildren(pf::Transform& t) {
  // Destruction waits for the end of the frame, so the count and the indices hold during the loop.
  for (int i = 0; i < t.childCount(); ++i)
    if (pf::Transform* child = t.GetChild(i)) pf::Destroy(child->gameObject());
}

void TransformExtensions::RemoveAllChildrenImmediate(pf::Transform& t) {
  for (int count = t.childCount(); count > 0; count = t.childCount()) {
    pf::DestroyImmediate(t.GetChild(count - 1)->gameObject());
    // Without this return, a child that stays would be tried forever.
    if (t.childCount() >= count) return;  // a child that cannot go
  }
}

void TransformExtensions::ActionOnAllChildren(pf::Transform& t, const std::function<void(pf::Transform&)>& action) {
  // Calling an empty std::function would throw.
  if (!action) return;
  for (int i = 0; i < t.childCount(); ++i) action(*t.GetChild(i));
}

void TransformExtensions::ActionOnAllChildren(pf::Transform& t,
                                              const std::function<void(pf::Transform&, int)>& action) {
  if (!action) return;
  for (int i = 0; i < t.childCount(); ++i) action(*t.GetChild(i), i);
}
