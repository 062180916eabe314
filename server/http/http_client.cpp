/*
 * Sends Request records through one httplib client, set up once with keep-alive and the same
 * timeout for reads and writes, and copies each result into a Reply.
 */
#include "server/http/http_client.h"

#include <httplib.h>

namespace srv {

HttpClient::HttpClient(const std::string& host, int port, int timeout_seconds)
    : client_(std::make_unique<httplib::Client>(host, port)) {
  client_->set_keep_alive(true);
  client_->set_tcp_nodelay(true);
  client_->set_read_timeout(timeout_seconds, 0);
  client_->set_write_timeout(timeout_seconds, 0);
}

// Defined here because unique_ptr needs the complete httplib::Client to delete it, and the header
// only declares that type.
HttpClient::~HttpClient() = default;

Reply HttpClient::Send(const Request& request) {
  httplib::Headers headers;
  for (auto& [k, v] : request.headers)
    if (k != "content-type") headers.emplace(k, v);
  std::string target = request.path + (request.query.empty() ? "" : "?" + request.query);
  std::string type = request.Header("content-type");
  // Every method but GET goes out as POST; the content type travels as an argument, hence its
  // omission from the headers above.
  auto result = request.method == "GET"
                    ? client_->Get(target.c_str(), headers)
                    : client_->Post(target.c_str(), headers, request.body, type.empty() ? "text/plain" : type.c_str());
  Reply reply;
  if (!result) {
    reply.status = 0;
    reply.body = httplib::to_string(result.error());
    return reply;
  }
  reply.status = result->status;
  reply.body = result->body;
  reply.content_type = result->get_header_value("content-type");
  for (auto& [k, v] : result->headers) reply.headers.emplace_back(k, v);
  return reply;
}

}  // namespace srv
