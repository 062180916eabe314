#pragma once
// The game's access to the back-end's realtime database: values addressed by a list of path
// segments, read once or written as plain numbers or as JSON records (types with to_json and
// from_json). Every callback runs on the main thread on a later frame.
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/backend_client.h"
#include "foundation/singleton.h"
#include "platform/cloud/child_window.h"
#include "platform/cloud/documents.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

class FirebaseRealTimeDatabaseManager : public Singleton<FirebaseRealTimeDatabaseManager> {
 public:
  using Path = std::vector<std::string>;
  // Tries of an update before it gives up on writers that keep coming first.
  static constexpr int kUpdateTries = 10;

  // The root node ("" is the database's root); none before Init.
  std::optional<std::string> reference;

  void SetCloud(std::shared_ptr<pf::cloud::Cloud> cloud) { cloud_ = std::move(cloud); }
  pf::cloud::Cloud& cloud() const { return cloud_ ? *cloud_ : BackendClient::Get(); }
  pf::cloud::RealtimeDb db() const { return pf::cloud::RealtimeDb(cloud()); }

  // Kept across scene loads.
  void Awake() override { pf::DontDestroyOnLoad(gameObject()); }
  void Init() { reference = ""; }
  // The node of a path below the root (or below `root`): its slash path; none (with an error
  // line) before Init or for a segment that cannot name a node.
  std::optional<std::string> GetDatabaseNode(const Path& path) const;
  static std::optional<std::string> GetDatabaseNode(const std::string& root, const Path& path);
  static std::string Join(const Path& path, const char* separator);

  // Reads the node once. A number must be stored as T's kind (whole numbers for integer types,
  // within T's range; fractions for floating types); a record is read from the node's JSON. A
  // missing node goes to nodeNotExistsHandler, or (with a warning) gives T's default.
  template <class T>
  void LoadData(const Path& path, std::function<void()> failureCallBack, std::function<void(const T&)> successCallBack,
                std::function<void()> nodeNotExistsHandler = {});
  // Writes the node; onComplete runs once the database has answered, whether or not it wrote.
  template <class T>
  void SaveData(const Path& path, const T& value, std::function<void()> onComplete = {});
  // Reads the record (T's default when the node is missing), applies `apply` and writes it back
  // only if nobody wrote the node in between; otherwise applies it again to what is there now.
  // done(true) once written; done(false) when a read or write failed or the tries ran out.
  template <class T>
  void UpdateData(const Path& path, std::function<void(T&)> apply, std::function<void(bool written)> done = {});

  // The node's children ordered by key, in a window (the last few, up to a key); done runs on
  // the main thread with the children or the error.
  void LoadChildren(const std::string& node, const pf::cloud::ChildWindow& window, pf::cloud::ChildrenFn done) {
    pf::cloud::ReadChildren(cloud(), node, window, std::move(done));
  }
  // The last `limitToLast` children, then each one added; removed with the handle.
  [[nodiscard]] pf::cloud::ListenerRegistration ListenChildren(
      const std::string& node, int limitToLast, std::function<void(const std::string& key, const pf::Json& value)> onAdded,
      std::function<void(const std::string& error)> onError = {}) {
    return pf::cloud::ListenChildren(cloud(), node, limitToLast, std::move(onAdded), std::move(onError));
  }

  // The value type's name in the type error line.
  static std::string TypeName(const pf::Json& value);

 private:
  template <class T>
  static std::optional<T> Decode(const pf::Json& value, std::string* error);
  template <class T>
  void UpdateFrom(std::string node, pf::Json current, std::function<void(T&)> apply,
                  std::function<void(bool)> done, int triesLeft);

  std::shared_ptr<pf::cloud::Cloud> cloud_;
};

template <class T>
std::optional<T> FirebaseRealTimeDatabaseManager::Decode(const pf::Json& value, std::string* error) {
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    bool fits = false;
    if constexpr (std::is_integral_v<T>) {
      if (value.is_number_unsigned()) {
        fits = value.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<T>::max());
      } else if (value.is_number_integer()) {
        long long v = value.get<long long>();
        fits = v >= static_cast<long long>(std::numeric_limits<T>::min()) &&
               (v < 0 || static_cast<unsigned long long>(v) <= static_cast<unsigned long long>(std::numeric_limits<T>::max()));
      }
    } else {
      fits = value.is_number_float();
    }
    if (!fits) {
      if (error) *error = TypeName(value);
      return std::nullopt;
    }
    return value.get<T>();
  } else {
    try {
      return value.get<T>();
    } catch (const pf::Json::exception& e) {
      if (error) *error = e.what();
      return std::nullopt;
    }
  }
}

template <class T>
void FirebaseRealTimeDatabaseManager::LoadData(const Path& path, std::function<void()> failureCallBack,
                                               std::function<void(const T&)> successCallBack,
                                               std::function<void()> nodeNotExistsHandler) {
  pf::Log::Info("load data with query " + Join(path, ","));
  std::optional<std::string> node = GetDatabaseNode(path);
  pf::Log::Info(std::string("Get data base node null ? ") + (node ? "False" : "True"));
  auto fail = [failureCallBack] {
    if (failureCallBack) failureCallBack();
  };
  if (!node) {
    pf::Log::Error("null node!!!");
    return fail();
  }
  db().Read(*node, [fail, successCallBack, nodeNotExistsHandler](const pf::Json* value, const std::string& error) {
    if (!value) {
      pf::Log::Error("load data failure! " + error);
      return fail();
    }
    if (value->is_null()) {
      if (nodeNotExistsHandler) return nodeNotExistsHandler();
      pf::Log::Warning("a non-existing node is queried and the default(T) is returned");
      if (successCallBack) successCallBack(T{});
      return;
    }
    std::string why;
    std::optional<T> read = Decode<T>(*value, &why);
    if (!read) {
      if constexpr (std::is_arithmetic_v<T>)
        pf::Log::Error("try to load type : " + std::string(std::is_integral_v<T> ? "integer" : "double") +
                       ", but the return type is : " + why);
      else
        pf::Log::Error("the stored record could not be read: " + why);
      return fail();
    }
    if (successCallBack) successCallBack(*read);
  });
}

template <class T>
void FirebaseRealTimeDatabaseManager::SaveData(const Path& path, const T& value, std::function<void()> onComplete) {
  std::optional<std::string> node = GetDatabaseNode(path);
  if (!node) {
    if (onComplete) onComplete();
    return;
  }
  pf::Log::Info(std::is_arithmetic_v<T> ? "save as value type" : "save as non-value type");
  db().Set(*node, pf::Json(value), [onComplete](const std::string& error) {
    if (!error.empty()) pf::Log::Warning("save data failure! " + error);
    if (onComplete) onComplete();
  });
}

template <class T>
void FirebaseRealTimeDatabaseManager::UpdateData(const Path& path, std::function<void(T&)> apply,
                                                 std::function<void(bool)> done) {
  std::optional<std::string> node = GetDatabaseNode(path);
  if (!node) {
    if (done) done(false);
    return;
  }
  pf::Ref<FirebaseRealTimeDatabaseManager> self(this);
  db().Read(*node, [self, node = *node, apply, done](const pf::Json* value, const std::string& error) {
    if (!self) return;
    if (!value) {
      pf::Log::Error("load data failure! " + error);
      if (done) done(false);
      return;
    }
    self->UpdateFrom<T>(node, *value, apply, done, kUpdateTries);
  });
}

template <class T>
void FirebaseRealTimeDatabaseManager::UpdateFrom(std::string node, pf::Json current, std::function<void(T&)> apply,
                                                 std::function<void(bool)> done, int triesLeft) {
  std::string why;
  std::optional<T> record = current.is_null() ? std::optional<T>(T{}) : Decode<T>(current, &why);
  if (!record || triesLeft <= 0) {
    pf::Log::Error(record ? "update of " + node + " gave up: the node kept changing"
                          : "the stored record of " + node + " could not be read: " + why);
    if (done) done(false);
    return;
  }
  apply(*record);
  pf::Ref<FirebaseRealTimeDatabaseManager> self(this);
  db().CompareAndSet(node, current, pf::Json(*record),
                     [self, node, apply, done, triesLeft](bool written, const pf::Json* now, const std::string& error) {
                       if (written) {
                         if (done) done(true);
                         return;
                       }
                       if (!now || !self) {
                         pf::Log::Warning("save data failure! " + error);
                         if (done) done(false);
                         return;
                       }
                       self->UpdateFrom<T>(node, *now, apply, done, triesLeft - 1);
                     });
}
