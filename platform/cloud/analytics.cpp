/*
 * Wraps one named event in a JSON body and posts it through the given client or the default one;
 * the reply serves only to decide whether a warning is logged.
 */
#include "platform/cloud/analytics.h"

#include "platform/core/log.h"

namespace pf::cloud {

Json Analytics::EventBody(const std::string& name, const std::map<std::string, std::string>& params) const {
  Json event = {{"name", name}};
  if (!params.empty()) event["params"] = params;
  Json body = {{"events", Json::array({event})}};
  if (!app_instance_id_.empty()) body["app_instance_id"] = app_instance_id_;
  return body;
}

void Analytics::LogEvent(const std::string& name, const std::map<std::string, std::string>& params) {
  Cloud& cloud = cloud_ ? *cloud_ : Cloud::Default();
  cloud.PostJson("/analytics/log", EventBody(name, params),
                  [last = last_error_, name](const Json* body, const std::string& error) {
                    if (body) {
                      last->clear();
                      return;
                    }
                    if (*last == error) return;
                    *last = error;
                    Log::Warning("analytics event " + name + " not accepted: " + error);
                  });
}

}  // namespace pf::cloud
