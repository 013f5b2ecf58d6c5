/*
 * Runs the GTK main loop, owns the windows and the one WebKit context they share, and answers
 * requests on two custom URI schemes. init has to succeed before windows are created, as they take
 * their context from it. Work from other threads enters through post, waits in queue_ under mutex_
 * and runs in batches from an idle callback on the loop. A large page call arrives as a POST, is
 * matched to its window by token and goes to the host; its reply comes back to the UI thread
 * through run_on_ui.
 */
#include "platform/shell/gtk/gtk_backend.h"

#include <gtk/gtk.h>
#include <sys/random.h>

#include "platform/shell/build_id.h"
#include "platform/shell/gtk/gtk_window.h"

namespace tq::shell::gtk {

namespace {
constexpr char kChannelScheme[] = "tq-channel";
}  // namespace

// The windows must go first: channel_tokens_ is declared after windows_, so plain member
// destruction would remove the token map before the windows' destructors revoke their tokens in
// it.
GtkBackend::~GtkBackend() {
  windows_.clear();
  if (web_context_ != nullptr) g_object_unref(web_context_);
  if (loop_ != nullptr) g_main_loop_unref(loop_);
}

namespace {

std::string data_folder(const char* base, const std::string& identifier) {
  gchar* path = g_build_filename(base, identifier.c_str(), "webkit", nullptr);
  std::string folder(path);
  g_free(path);
  return folder;
}

}  // namespace

backend::Result GtkBackend::init(const backend::Config& config, backend::Host& host) {
  config_ = config;
  host_ = &host;
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");

  // One persistent store per user, shared by every window of the process.
  const NetworkOverrides& net = config_.network;
  // An override is used exactly as given; the identifier and the "webkit" folder are added only to
  // the per-user default.
  std::string data_dir =
      net.data_dir.value_or(data_folder(g_get_user_data_dir(), config_.app_identifier));
  std::string cache_dir =
      net.cache_dir.value_or(data_folder(g_get_user_cache_dir(), config_.app_identifier));
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  // Without this WebKit keeps cookies in memory only, and a sign-in would
  // not survive the process.
  gchar* cookie_file = g_build_filename(data_dir.c_str(), "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager), cookie_file,
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_free(cookie_file);
  if (net.proxy_url) {
    WebKitNetworkProxySettings* proxy =
        webkit_network_proxy_settings_new(net.proxy_url->c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(manager,
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
  }
  // The context keeps its own reference, so ours can go once cookies and proxy are set.
  g_object_unref(manager);
  // Each certificate is accepted for its own host only. One that cannot be parsed fails init as a
  // whole; the context made above is then released by the destructor.
  for (const PinnedLeaf& leaf : net.pinned_leaves) {
    GError* error = nullptr;
    GTlsCertificate* certificate =
        g_tls_certificate_new_from_pem(leaf.certificate_pem.c_str(), -1, &error);
    if (certificate == nullptr) {
      std::string text = std::string("bad pinned certificate for ") + leaf.host + ": " +
                         (error != nullptr ? error->message : "unreadable");
      g_clear_error(&error);
      return std::unexpected(text);
    }
    webkit_web_context_allow_tls_certificate_for_host(web_context_, certificate, leaf.host.c_str());
    g_object_unref(certificate);
  }

  if (!config_.local_scheme.empty()) {
    webkit_web_context_register_uri_scheme(web_context_, config_.local_scheme.c_str(), serve_local,
                                           this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(web_context_), config_.local_scheme.c_str());
  }
  // Large calls from pages: POSTed by the isolated world (see isolated_world.js).
  webkit_web_context_register_uri_scheme(web_context_, kChannelScheme, serve_channel, this,
                                         nullptr);
  // Secure keeps an https page's request from being blocked as mixed content, and CORS-enabled
  // lets pages of other origins send it. The allow-origin header in the reply is the other half of
  // this.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kChannelScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kChannelScheme);
  loop_ = g_main_loop_new(nullptr, FALSE);
  return {};
}

// Turns 16 random bytes into 32 hex digits, for example byte 0x3f into "3f". Hex holds no line
// feed and no quote, which both serve_channel's split and the script that carries the token to the
// page rely on.
std::string GtkBackend::issue_channel_token(GtkShellWindow* window) {
  unsigned char random[16];
  std::size_t got = 0;
  while (got < sizeof random) {
    // A short read continues after the bytes already filled.
    ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : random) {
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  // The map holds a plain pointer, so a window has to revoke its token before it is freed.
  channel_tokens_[token] = window;
  return token;
}

// An unknown token is ignored.
void GtkBackend::revoke_channel_token(const std::string& token) {
  channel_tokens_.erase(token);
}

namespace {

void refuse(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Reads in pieces of up to 64 KiB. A request without a body gives an empty string, which
// serve_channel refuses as malformed.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char buffer[65536];
  for (;;) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, static_cast<std::size_t>(n));
  }
  g_object_unref(stream);
  return body;
}

}  // namespace

void GtkBackend::serve_channel(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  // A refusal here means the call was not delivered: the page then sends
  // it over the message path instead.
  if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") != 0) {
    return refuse(request, "not a call");
  }
  std::string body = read_body(request);
  // "<token>\n<1|0 top frame><frame address>\n<message>"
  std::size_t token_end = body.find('\n');
  // With "tk\n1addr\n{}" token_end is 2 and url_end is 8: the flag is at 3, the address is the 4
  // characters from 4, and erasing 9 characters leaves "{}". The check below refuses "tk\n\n{}",
  // where no flag stands between the line feeds.
  std::size_t url_end = token_end == std::string::npos ? token_end : body.find('\n', token_end + 1);
  if (url_end == std::string::npos || token_end + 1 >= url_end) return refuse(request, "malformed");
  auto window = self->channel_tokens_.find(body.substr(0, token_end));
  if (window == self->channel_tokens_.end()) return refuse(request, "unknown sender");

  backend::RawCall call;
  call.top_frame = body[token_end + 1] == '1';
  call.frame_url = body.substr(token_end + 2, url_end - token_end - 2);
  body.erase(0, url_end + 1);
  call.message = std::move(body);
  // The label comes from the window that owns the token, not from anything the body says.
  call.window_label = window->second->label();
  call.webview_label = call.window_label;
  // The reply may come long after this callback returns, so the request is kept alive until it is
  // finished. The reply gives back this one reference and must therefore run only once.
  g_object_ref(request);
  call.reply = [self, request](bool ok, std::string json) {
    // The first character tells the page the outcome: a success with {"a":1} is sent as 1{"a":1},
    // a failure starts with 0.
    self->run_on_ui([request, text = (ok ? "1" : "0") + json] {
      // The bytes object borrows the string's buffer instead of copying it, and deletes the string
      // when its last reader lets go.
      auto* owned = new std::string(text);
      GBytes* bytes = g_bytes_new_with_free_func(
          owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
          owned);
      GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
      WebKitURISchemeResponse* response =
          webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
      webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
      soup_message_headers_append(headers, "Cache-Control", "no-store");
      webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
      webkit_uri_scheme_request_finish_with_response(request, response);
      g_object_unref(response);
      g_object_unref(stream);
      g_bytes_unref(bytes);
      g_object_unref(request);
    });
  };
  self->host_->deliver_call(std::move(call));
}

// Serves the host "localhost" only. Another host, an unset local_resource and a lookup without a
// result all end in the same not-found error.
void GtkBackend::serve_local(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string expected_prefix = self->config_.local_scheme + "://localhost/";
  std::optional<backend::LocalResource> resource;
  if (uri.starts_with(expected_prefix) && self->config_.local_resource) {
    resource = self->config_.local_resource(webkit_uri_scheme_request_get_path(request));
  }
  if (!resource) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no local page %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* owned = new std::string(std::move(resource->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   resource->content_type.c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

int GtkBackend::run(std::function<void()> on_start) {
  {
    // Set before on_start, so that on_ui_thread() is already true inside it and run_on_ui runs its
    // function directly there.
    std::lock_guard lock(mutex_);
    ui_thread_ = std::this_thread::get_id();
    running_ = true;
  }
  on_start();
  g_main_loop_run(loop_);
  std::deque<std::function<void()>> dropped;
  int code;
  {
    std::lock_guard lock(mutex_);
    // Ending and emptying the queue happen under one lock, so post cannot slip in a function that
    // nobody would run or drop.
    ended_ = true;
    running_ = false;
    dropped.swap(queue_);
    code = exit_code_.value_or(0);
  }
  // Destroyed outside the lock, because destructors of captured objects may call post, which takes
  // the same mutex.
  dropped.clear();  // waiters on these see broken promises
  return code;
}

void GtkBackend::quit(int code) {
  {
    std::lock_guard lock(mutex_);
    // The first code wins: quit(3) followed by quit(0) makes run return 3.
    if (!exit_code_) exit_code_ = code;
  }
  if (loop_ == nullptr) return;  // never started
  // From the loop itself, so a quit asked before the loop runs still ends it.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      g_main_loop_ref(loop_), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
}

// True means queued, not yet run; false means the loop has ended and fn is dropped. Three posts
// before the loop turns share one idle source and run in order as one batch.
bool GtkBackend::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (ended_) return false;
  queue_.push_back(std::move(fn));
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, this, nullptr);
  }
  return true;
}

gboolean GtkBackend::drain(gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self->mutex_);
    batch.swap(self->queue_);
    // Cleared together with the swap, so a post made while the batch runs schedules a new drain
    // instead of waiting for one that has already taken its work.
    self->drain_scheduled_ = false;
  }
  // Runs without the lock, so these functions may post; what they add waits for the next drain.
  for (auto& fn : batch) fn();
  return G_SOURCE_REMOVE;
}

// False before run and after the loop has ended, even on the same thread.
bool GtkBackend::on_ui_thread() const {
  std::lock_guard lock(mutex_);
  return running_ && std::this_thread::get_id() == ui_thread_;
}

// On the UI thread fn finishes before this returns, ahead of functions still in the queue.
void GtkBackend::run_on_ui(std::function<void()> fn) {
  if (on_ui_thread()) return fn();
  post(std::move(fn));
}

std::expected<backend::Window*, std::string> GtkBackend::create_window(
    const backend::WindowSpec& spec) {
  auto window = std::make_unique<GtkShellWindow>(*this, spec);
  GtkShellWindow* raw = window.get();
  // Stored before start, so the window already has its owner when signals begin to arrive. The
  // returned pointer stays valid until the idle callback set by window_gone erases the entry.
  windows_.emplace(raw, std::move(window));
  raw->start(spec);
  return raw;
}

void GtkBackend::window_gone(GtkShellWindow* window) {
  // Freed from the loop, outside the signal handler that reported it.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* pair = static_cast<std::pair<GtkBackend*, GtkShellWindow*>*>(data);
        pair->first->windows_.erase(pair->second);
        delete pair;
        return G_SOURCE_REMOVE;
      },
      new std::pair<GtkBackend*, GtkShellWindow*>(this, window), nullptr);
}

// Checks first, then blocks for one round of events at a time. done must become true through
// something this loop dispatches, or at least be followed by an event that wakes it.
void GtkBackend::iterate_until(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace tq::shell::gtk

// C linkage and default visibility let the library be searched for this plain name even when its
// other symbols are hidden.
extern "C" __attribute__((visibility("default"))) const char* tq_shell_build_id() {
  return tq::shell::kBuildId;
}

// The caller owns the result. Backend's destructor is virtual, so deleting through the base
// pointer runs GtkBackend's clean-up.
extern "C" __attribute__((visibility("default"))) tq::shell::backend::Backend*
tq_shell_create_backend() {
  return new tq::shell::gtk::GtkBackend();
}
