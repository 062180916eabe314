#include "foundation/extensions.h"

#include <cwctype>
#include <locale>

namespace {

constexpr char32_t kMalformed = 0xFFFFFFFF;

// Decodes one UTF-8 character at text[i] and moves i past it; a malformed byte is skipped alone
// and reads as kMalformed.
char32_t Decode(const std::string& text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  ++i;
  if (extra == 0) return b;
  if (extra < 0 || i + extra > text.size()) return kMalformed;
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return kMalformed;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += extra;
  return cp;
}

void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

const std::locale& UnicodeLocale() {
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
  return c != kMalformed && std::isupper(static_cast<wchar_t>(c), UnicodeLocale());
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
  char32_t mapped = c == kMalformed ? c : map(c);
  if (mapped == c)
    out.append(text, from, to - from);
  else
    Encode(mapped, out);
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
  for (size_t i = 0; i < text.size() && count < 2; ++count) Decode(text, i);
  if (count < 2) return text;
  std::string out;
  size_t i = 0;
  char32_t first = Decode(text, i);
  AppendMapped(text, 0, i, first, Lower, out);
  while (i < text.size()) {
    size_t from = i;
    char32_t c = Decode(text, i);
    if (IsUpper(c)) {
      out += '_';
      Encode(Lower(c), out);
    } else {
      out.append(text, from, i - from);
    }
  }
  return out;
}

std::string StringExtensions::ToCapitalizedCase(const std::string& text) { return MapFirst(text, Upper); }
std::string StringExtensions::ToLowerizeCase(const std::string& text) { return MapFirst(text, Lower); }

void TransformExtensions::RemoveAllChildren(pf::Transform& t) {
  for (int i = 0; i < t.childCount(); ++i)
    if (pf::Transform* child = t.GetChild(i)) pf::Destroy(child->gameObject());
}

void TransformExtensions::RemoveAllChildrenImmediate(pf::Transform& t) {
  for (int count = t.childCount(); count > 0; count = t.childCount()) {
    pf::DestroyImmediate(t.GetChild(count - 1)->gameObject());
    if (t.childCount() >= count) return;  // a child that cannot go
  }
}

void TransformExtensions::ActionOnAllChildren(pf::Transform& t, const std::function<void(pf::Transform&)>& action) {
  if (!action) return;
  for (int i = 0; i < t.childCount(); ++i) action(*t.GetChild(i));
}

void TransformExtensions::ActionOnAllChildren(pf::Transform& t,
                                              const std::function<void(pf::Transform&, int)>& action) {
  if (!action) return;
  for (int i = 0; i < t.childCount(); ++i) action(*t.GetChild(i), i);
}
