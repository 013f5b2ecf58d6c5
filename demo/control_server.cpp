#include "demo/control_server.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace tq::demo {
namespace {

using nlohmann::json;
using Req = httplib::Request;
using Res = httplib::Response;

constexpr std::chrono::milliseconds kMaxWait{60'000};

void reply(Res& res, const json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void bad_request(Res& res, std::string_view why) {
  reply(res, {{"error", why}}, 400);
}

std::optional<json> object_body(const Req& req) {
  if (req.body.empty()) return json::object();
  auto body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return std::nullopt;
  return body;
}

std::optional<std::string> string_member(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::size_t number_param(const Req& req, const char* name, std::size_t fallback) {
  if (!req.has_param(name)) return fallback;
  auto text = req.get_param_value(name);
  std::size_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

void add_routes(httplib::Server& server, DemoPlatform& platform) {
  server.Get("/__demo/log", [&](const Req&, Res& res) { reply(res, platform.log().entries()); });
  server.Post("/__demo/log/clear", [&](const Req&, Res& res) {
    platform.log().clear();
    reply(res, json::object());
  });
  server.Get("/__demo/reports", [&](const Req& req, Res& res) {
    auto count = number_param(req, "count", 0);
    auto timeout =
        std::min(std::chrono::milliseconds(number_param(req, "timeout_ms", 0)), kMaxWait);
    reply(res, platform.reports().wait_for(count, timeout));
  });
  server.Post("/__demo/reports/clear", [&](const Req&, Res& res) {
    platform.reports().clear();
    reply(res, json::object());
  });
  server.Get("/__demo/switches",
             [&](const Req&, Res& res) { reply(res, platform.switches().to_json()); });
  server.Post("/__demo/switches", [&](const Req& req, Res& res) {
    auto body = object_body(req);
    auto path = body ? string_member(*body, "path") : std::nullopt;
    auto mode_name = body ? string_member(*body, "mode") : std::nullopt;
    auto mode = mode_name ? parse_switch_mode(*mode_name) : std::nullopt;
    if (!path || !path->starts_with('/') || !mode)
      return bad_request(res, "needs {\"path\": \"/...\", \"mode\": normal|refuse|fail|hang}");
    platform.switches().set(*path, *mode);
    reply(res, platform.switches().to_json());
  });
  server.Post("/__demo/switches/clear", [&](const Req&, Res& res) {
    platform.switches().clear();
    reply(res, platform.switches().to_json());
  });
  for (bool down : {true, false}) {
    server.Post(down ? "/__demo/down" : "/__demo/up", [&platform, down](const Req&, Res& res) {
      if (auto changed = platform.set_down(down); !changed)
        return reply(res, {{"error", changed.error()}}, 500);
      reply(res, platform.switches().to_json());
    });
  }
  server.Post("/__demo/refresh-token", [&](const Req& req, Res& res) {
    auto body = object_body(req);
    if (!body) return bad_request(res, "needs a JSON object");
    auto given = string_member(*body, "token");
    std::string token = given ? *given : platform.account().issue_refresh_token();
    if (given) platform.account().add_refresh_token(token);
    reply(res, {{"refreshToken", token}});
  });
  server.Post("/__demo/next-refresh-token", [&](const Req& req, Res& res) {
    auto body = object_body(req);
    auto token = body ? string_member(*body, "token") : std::nullopt;
    if (!token) return bad_request(res, "needs {\"token\": \"...\"}");
    platform.account().set_next_refresh_token(*token);
    reply(res, json::object());
  });
  server.Post("/__demo/pages", [&](const Req& req, Res& res) {
    auto body = object_body(req);
    auto path = body ? string_member(*body, "path") : std::nullopt;
    auto text = body ? string_member(*body, "body") : std::nullopt;
    if (!path || !path->starts_with('/') || !text)
      return bad_request(res, "needs {\"path\": \"/...\", \"body\": \"...\"}");
    auto type = string_member(*body, "content_type").value_or(content_type_for(*path));
    platform.pages().put(*path, {std::move(type), std::move(*text)});
    reply(res, json::object());
  });
}

}  // namespace

struct ControlServer::State {
  DemoPlatform* platform = nullptr;
  httplib::Server server;
  std::thread listener;
  int port = 0;
};

std::expected<std::unique_ptr<ControlServer>, std::string> ControlServer::start(
    DemoPlatform& platform, int port) {
  auto state = std::make_unique<State>();
  state->platform = &platform;
  add_routes(state->server, platform);
  bool bound = port == 0 ? (port = state->server.bind_to_any_port("127.0.0.1")) > 0
                         : state->server.bind_to_port("127.0.0.1", port);
  if (!bound) return std::unexpected(fmt::format("control: cannot listen on port {}", port));
  state->port = port;
  State* raw = state.get();
  state->listener = std::thread([raw] { raw->server.listen_after_bind(); });
  while (!state->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::unique_ptr<ControlServer>(new ControlServer(std::move(state)));
}

ControlServer::ControlServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

ControlServer::~ControlServer() {
  // A report wait would hold its worker, and with it the server's stop.
  state_->platform->reports().stop_waiting();
  state_->server.stop();
  state_->listener.join();
}

int ControlServer::port() const {
  return state_->port;
}

}  // namespace tq::demo
