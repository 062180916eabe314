/*
 * Gets a node's children either by one request or by a polling loop, and turns both kinds of reply
 * into key and value pairs through the same check. The loop has a thread of its own and carries
 * the sequence number of each good reply into its next request. Its handlers are posted to the
 * main thread, and one stop flag is shared by the loop, the posted calls and the returned
 * registration.
 */
#include "platform/cloud/child_window.h"

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "platform/core/log.h"

namespace pf::cloud {

namespace {

// The children of a reply's "children" or "added" list; nothing (the reason in `why`) when it is
// not a list of {"key": text, "value"}.
std::optional<std::vector<Child>> ReadList(const Json& reply, const char* member, std::string& why) {
  std::vector<Child> out;
  if (!reply.is_object()) {
    why = "not an object";
    return std::nullopt;
  }
  auto it = reply.find(member);
  // A reply without the member counts as an empty list, not as an error.
  if (it == reply.end()) return out;
  if (!it->is_array()) {
    why = std::string("\"") + member + "\" is not a list";
    return std::nullopt;
  }
  for (const Json& child : *it) {
    if (!child.is_object() || !child.contains("key") || !child["key"].is_string()) {
      why = "a child without a key text";
      return std::nullopt;
    }
    // A child without a value is kept, with a JSON null in its place.
    out.emplace_back(child["key"].get<std::string>(), child.value("value", Json()));
  }
  return out;
}

}  // namespace

void ReadChildren(Cloud& cloud, const std::string& path, const ChildWindow& window, ChildrenFn done) {
  Json body = {{"path", path}};
  if (window.limitToLast > 0) body["limit_to_last"] = window.limitToLast;
  if (window.endAt) body["end_at"] = *window.endAt;
  // Without a window the reply is the node's value; a window of every child up to no key is the
  // same list.
  if (!body.contains("limit_to_last") && !body.contains("end_at")) body["limit_to_last"] = 1000;
  cloud.PostJson("/rtdb/get", body, [done](const Json* reply, const std::string& error) {
    if (!done) return;
    if (!reply) return done(nullptr, error);
    std::string why;
    auto children = ReadList(*reply, "children", why);
    if (!children) {
      Log::Error("cloud: the reply to /rtdb/get is malformed: " + why);
      return done(nullptr, "malformed reply: " + why);
    }
    // The list lives in this callback, so the pointer is good only during the call.
    done(&*children, "");
  });
}

ListenerRegistration ListenChildren(Cloud& cloud, const std::string& path, int limitToLast,
                                    std::function<void(const std::string& key, const Json& value)> onAdded,
                                    std::function<void(const std::string& error)> onError) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Transport> transport = cloud.sharedTransport();
  Cloud* client = &cloud;  // the client joins its loops before it goes
  // A poll that fell behind repeats children it gave: each key is given once (on the main thread).
  auto seen = std::make_shared<std::set<std::string>>();
  cloud.Spawn([=](const std::function<bool()>& stopping) {
    long long since = 0;
    int failures = 0;
    while (!*stop && !stopping()) {
      Request request;
      request.path = "/rtdb/listen";
      // The session is read again for each poll, so a change of sign-in takes effect with the next
      // one.
      request.headers = {{"content-type", "application/json"}, {"cookie", client->Session()}};
      // The first poll does not wait, so the children already there come at once; later ones may
      // be held open for new ones.
      int wait_ms = since == 0 ? 0 : transport->ListenWaitMs();
      Json body = {{"path", path}, {"since", since}, {"wait_ms", wait_ms}};
      if (limitToLast > 0) body["limit_to_last"] = limitToLast;
      request.body = body.dump();
      // Leaves 15 seconds beyond the wait, so that a quiet poll does not time out by itself: 20000
      // ms give 35 seconds.
      request.timeout_seconds = wait_ms / 1000 + 15;
      Reply reply = transport->Exchange(request);
      std::string why;
      auto parsed = reply.Ok() ? TryParseJson(reply.body, why) : std::nullopt;
      std::optional<long long> seq;
      std::optional<std::vector<Child>> added;
      if (parsed && parsed->is_object() && parsed->contains("seq")) seq = JsonToInt<long long>((*parsed)["seq"]);
      // A missing or negative number leaves the list unset, which sends the reply down the failure
      // path.
      if (seq && *seq >= 0) added = ReadList(*parsed, "added", why);
      if (!added) {
        std::string error = reply.Ok() ? "malformed reply: " + (why.empty() ? std::string("no \"seq\"") : why)
                                       : reply.ErrorText();
        if (++failures == 1) {
          Log::Warning("cloud: a listener poll of " + path + " failed: " + error);
          if (onError)
            Cloud::ToMainThread([stop, onError, error] {
              if (!*stop) onError(error);
            });
        }
        // Waits longer after each failure, 0.3 seconds after the third and 2 at most, in short
        // slices so that a stop is noticed soon. As since has not moved, the next poll asks from
        // the same point.
        for (int i = 0; i < std::min(failures, 20) && !*stop && !stopping(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      failures = 0;
      since = *seq;
      if (*stop || added->empty()) continue;
      Cloud::ToMainThread([stop, onAdded, seen, list = std::move(*added)] {
        for (auto& [key, value] : list) {
          // Tested before each child, because onAdded may itself end the listener halfway through
          // the list.
          if (*stop) return;
          if (seen->insert(key).second) onAdded(key, value);
        }
      });
    }
  });
  return ListenerRegistration(stop);
}

}  // namespace pf::cloud
