#pragma once
// Windows of a realtime database node's children ordered by key (push keys: the order of
// pushing): a read of the last few up to a key, and a listener that starts from the last few and
// then gets each child added. Both go over either way to the back-end (cloud.h); callbacks run on
// the main thread on a later frame.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/cloud.h"
#include "platform/cloud/documents.h"
#include "platform/core/json.h"

namespace pf::cloud {

struct ChildWindow {
  int limitToLast = 0;                // 0: every child
  std::optional<std::string> endAt;   // the last key, inclusive
};

using Child = std::pair<std::string, Json>;  // key, value
// The children in key order, or nothing and the error.
using ChildrenFn = std::function<void(const std::vector<Child>* children, const std::string& error)>;
void ReadChildren(Cloud& cloud, const std::string& path, const ChildWindow& window, ChildrenFn done);

// Each of the last `limitToLast` children there now (oldest first), then each child added later,
// each key once. A failing poll goes to onError once until a poll succeeds again; it keeps trying.
[[nodiscard]] ListenerRegistration ListenChildren(Cloud& cloud, const std::string& path, int limitToLast,
                                                  std::function<void(const std::string& key, const Json& value)> onAdded,
                                                  std::function<void(const std::string& error)> onError = {});

}  // namespace pf::cloud
