#pragma once
// Small stateless helpers: moving a section of a sequence, case conversions of names, and walking
// or clearing the children of a scene object.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/object.h"

class Extensions {
 public:
  // The elements of source with positions [startIndex, endIndex) moved before the element at
  // insertionPoint. An insertionPoint inside the section leaves the section there; one beyond the
  // end drops the section. A negative section length throws std::invalid_argument.
  template <class T>
  static std::vector<T> MoveSection(const std::vector<T>& source, int insertionPoint, int startIndex, int endIndex) {
    int n = endIndex - startIndex;
    if (n < 0) throw std::invalid_argument("endIndex is before startIndex");
    if (n == 0) return source;
    std::vector<T> section;
    for (int i = startIndex; i < endIndex && i < static_cast<int>(source.size()); ++i)
      if (i >= 0) section.push_back(source[i]);
    std::vector<T> out;
    int c = 0;
    for (; c < static_cast<int>(source.size()); ++c) {
      if (c == insertionPoint) out.insert(out.end(), section.begin(), section.end());
      if (c < startIndex || c >= endIndex) out.push_back(source[c]);
    }
    if (c == insertionPoint) out.insert(out.end(), section.begin(), section.end());
    return out;
  }
};

// Case conversions of UTF-8 names. They map letters by Unicode rules, never by the device's
// language, so names built from them are the same on every phone.
class StringExtensions {
 public:
  // "HelloWorld" -> "hello_world", "ABC" -> "a_b_c"; texts shorter than two characters unchanged.
  static std::string ToSnakeCase(const std::string& text);
  // First character upper-cased ("fox" -> "Fox"); empty stays empty.
  static std::string ToCapitalizedCase(const std::string& text);
  // First character lower-cased ("Fox" -> "fox").
  static std::string ToLowerizeCase(const std::string& text);
};

class TransformExtensions {
 public:
  // Destroys every child at the end of the frame; the children stay in place until then.
  static void RemoveAllChildren(pf::Transform& t);
  // Destroys every child at once.
  static void RemoveAllChildrenImmediate(pf::Transform& t);
  // Calls the action for each child, re-reading the child count before each step.
  static void ActionOnAllChildren(pf::Transform& t, const std::function<void(pf::Transform&)>& action);
  static void ActionOnAllChildren(pf::Transform& t, const std::function<void(pf::Transform&, int)>& action);
};
