#pragma once
// The back-end's analytics intake: named events with string parameters, posted to
// "/analytics/log" with the signed-in cookie when there is one. Fire and forget: a failed post is
// logged (once per kind of failure in a row) and not retried.
#include <map>
#include <memory>
#include <string>

#include "platform/cloud/cloud.h"

namespace pf::cloud {

class Analytics {
 public:
  // Posts through the platform's fallback client as it is at each call.
  Analytics() = default;
  explicit Analytics(Cloud& cloud) : cloud_(&cloud) {}

  // The install's analytics id sent with every event ("" leaves it out).
  void SetAppInstanceId(std::string id) { app_instance_id_ = std::move(id); }
  void LogEvent(const std::string& name, const std::map<std::string, std::string>& params = {});
  // The body of one post of one event.
  Json EventBody(const std::string& name, const std::map<std::string, std::string>& params) const;

 private:
  Cloud* cloud_ = nullptr;
  std::string app_instance_id_;
  std::shared_ptr<std::string> last_error_ = std::make_shared<std::string>();
};

}  // namespace pf::cloud
