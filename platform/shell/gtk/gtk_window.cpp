/*
 * Puts one web view into one GTK window and turns their signals into calls on the backend's host.
 * The constructor builds everything hidden and without an address; start then shows the window and
 * loads the page. Page messages become raw calls whose replies return later through the backend,
 * and events travel the other way as scripts run in the isolated world. provisional_ and
 * committed_ together separate the address the view shows from the page that is really loaded.
 * When GTK destroys the window, on_destroy clears the native pointers and the backend frees the
 * object later from the loop.
 */
#include "platform/shell/gtk/gtk_window.h"

#include <tuple>

#include "platform/shell/gtk/gtk_backend.h"
#include "platform/shell/page_interface.h"

namespace tq::shell::gtk {
namespace {

// The view carries a pointer to its GtkShellWindow under this key; null there means the window
// object must no longer be used.
constexpr char kSelfKey[] = "tq-shell-window";

// A null world means the page's own script world. The two null lists set no address filter, so the
// script runs on whatever address is loaded, before the document's own scripts.
void add_script(WebKitUserContentManager* content, const std::string& source,
                WebKitUserContentInjectedFrames frames, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source.c_str(), frames,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source.c_str(), frames,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// A value that is not a string gives an empty text, which on_message rejects as malformed.
std::string string_value(JSCValue* value) {
  if (!jsc_value_is_string(value)) return {};
  gchar* chars = jsc_value_to_string(value);
  std::string text(chars);
  g_free(chars);
  return text;
}

// Returns null without an icon, otherwise a pixbuf the caller must unref. Pixels are 4 bytes each
// with no row padding: 32 by 32 needs rows of 128 bytes and 4096 bytes in icon_rgba.
GdkPixbuf* icon_pixbuf(const backend::Config& config) {
  if (config.icon_rgba.empty()) return nullptr;
  GBytes* bytes = g_bytes_new(config.icon_rgba.data(), config.icon_rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, config.icon_width,
                                config.icon_height, config.icon_width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

GtkShellWindow::GtkShellWindow(GtkBackend& backend, const backend::WindowSpec& spec)
    : backend_(backend), label_(spec.options.label) {
  const backend::Config& config = backend_.config();
  const WindowOptions& options = spec.options;

  content_ = webkit_user_content_manager_new();
  if (config.inject_page_interface) {
    // The isolated half first: the page half's hello then finds it at once.
    std::string world(kChannelWorld);
    channel_token_ = backend_.issue_channel_token(this);
    // Scripts of one world run in the order they were added, so the token is there when
    // isolated_script starts. It is set in the isolated world only, where the page's own scripts
    // cannot read the variable.
    add_script(content_, "window.__tqShellToken = '" + channel_token_ + "';",
               WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, world.c_str());
    add_script(content_, config.isolated_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
               world.c_str());
    for (const std::string& script : config.page_scripts) {
      add_script(content_, script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
    }
    std::string handler(kChannelHandler);
    // Registered for the isolated world only, so the page's own scripts do not find this handler.
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_, handler.c_str(), world.c_str());
    std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(on_message), this);
  }
  // These run in the top frame only and after page_scripts, so they can use what those define.
  // They are added even when the page interface is off.
  for (const std::string& script : options.init_scripts) {
    add_script(content_, script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  }

  // Both properties can be set only at construction, hence g_object_new with the context and the
  // already filled content manager.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend_.web_context(),
                                       "user-content-manager", content_, nullptr));
  // Ours first: load-failed stops at the first handler that returns TRUE.
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "notify::uri", G_CALLBACK(on_uri_changed), this);
  g_object_set_data(G_OBJECT(view_), kSelfKey, this);
  webview2_ = std::make_unique<webview2::WebKitWebView2>(view_);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
  // Sizes are cut to whole pixels: 800.7 becomes 800.
  gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(options.inner_size.width),
                              static_cast<int>(options.inner_size.height));
  if (options.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(options.min_inner_size->width);
    hints.min_height = static_cast<int>(options.min_inner_size->height);
    // Only the minimum size is flagged, so GTK ignores the zeros in the other fields.
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (GdkPixbuf* icon = icon_pixbuf(config)) {
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
  }
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), options.focused);
  if (options.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  // As a child of the window, the view is destroyed along with it; on_destroy therefore clears
  // both pointers.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));

  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

// A window that starts hidden still loads its page, so a later show() finds it ready.
void GtkShellWindow::start(const backend::WindowSpec& spec) {
  if (spec.options.visible) {
    gtk_widget_show(window_);
    if (spec.options.focused) gtk_window_present(GTK_WINDOW(window_));
  }
  // Keys go to the page once the window has focus.
  if (spec.options.focused) gtk_widget_grab_focus(GTK_WIDGET(view_));
  load(spec.url);
}

// The flag has to be set before the load call. Otherwise check_same_document could see the new
// address before LOAD_STARTED arrives and record it as committed.
void GtkShellWindow::load(const std::string& url) {
  // The view shows the new address at once; it is not committed yet.
  provisional_ = true;
  webkit_web_view_load_uri(view_, url.c_str());
}

// Reached in two ways. After on_destroy the window and view pointers are null and only content_ is
// left to release. If the backend drops a window that is still up, everything is torn down here.
GtkShellWindow::~GtkShellWindow() {
  if (!channel_token_.empty()) backend_.revoke_channel_token(channel_token_);
  webview2_.reset();
  // An idle check may still hold a reference to the view; the cleared key tells it to stop.
  if (view_ != nullptr) g_object_set_data(G_OBJECT(view_), kSelfKey, nullptr);
  if (content_ != nullptr) {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_unref(content_);
  }
  if (window_ != nullptr) {
    // Disconnected before the destroy call, so on_destroy does not run on a half-destroyed object
    // and the host gets no window_destroyed for it.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

// Returning TRUE tells WebKit that the message is handled here, although the answer may follow
// later.
gboolean GtkShellWindow::on_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  backend::RawCall call;
  // "<1|0 top frame><frame address>\n<message>"; an address holds no line feed.
  std::string text = string_value(message);
  // With "1addr\n{}" cut is 5: the flag is at 0, the address is the 4 characters from 1, and
  // erasing 6 characters leaves "{}".
  std::size_t cut = text.find('\n');
  if (text.empty() || cut == std::string::npos) {
    webkit_script_message_reply_return_error_message(reply, "malformed command call");
    return TRUE;
  }
  call.top_frame = text[0] == '1';
  call.frame_url = text.substr(1, cut - 1);
  text.erase(0, cut + 1);
  call.message = std::move(text);
  call.window_label = self->label_;
  call.webview_label = self->label_;

  // The answer may come after this handler has returned, so it holds its own references to the
  // reply object and to the context needed to build the value. The callback below releases both
  // and must run only once.
  webkit_script_message_reply_ref(reply);
  JSCContext* context = jsc_value_get_context(message);
  g_object_ref(context);
  // The callback captures the backend and not the window, because the window may be freed before
  // the handler answers.
  GtkBackend* backend = &self->backend_;
  call.reply = [backend, reply, context](bool ok, std::string json) {
    backend->run_on_ui([reply, context, text = (ok ? "1" : "0") + json] {
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      g_object_unref(context);
      webkit_script_message_reply_unref(reply);
    });
  };
  self->backend_.host().deliver_call(std::move(call));
  return TRUE;
}

// Keeps the committed address in step with the load. committed_ is updated before the host is
// told, so a host that asks for committed_url() during page_committed gets the new page.
void GtkShellWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    self->provisional_ = true;
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    self->provisional_ = false;
    const gchar* uri = webkit_web_view_get_uri(view);
    self->committed_ = uri != nullptr ? uri : "";
    self->backend_.host().page_committed(self->label_);
  }
}

gboolean GtkShellWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar*, GError*,
                                        gpointer data) {
  // A load that fails before its commit leaves the committed page in place.
  if (event != WEBKIT_LOAD_COMMITTED) static_cast<GtkShellWindow*>(data)->provisional_ = false;
  // FALSE lets further handlers run, among them WebKit's own error page.
  return FALSE;
}

void GtkShellWindow::on_uri_changed(WebKitWebView*, GParamSpec*, gpointer data) {
  // During a provisional load the view already shows the next address, and
  // a page's own navigation may report its address before LOAD_STARTED:
  // decide once the events queued with it have arrived.
  auto* self = static_cast<GtkShellWindow*>(data);
  // Several address changes in a row share one pending check, which reads the latest address when
  // it runs.
  if (self->uri_check_pending_) return;
  self->uri_check_pending_ = true;
  // The idle priority is lower than that of ordinary events, so load signals already queued come
  // first. The source holds the view and not the window object, which may be freed before the
  // check runs.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, check_same_document, g_object_ref(self->view_),
                  g_object_unref);
}

gboolean GtkShellWindow::check_same_document(gpointer view) {
  auto* self = static_cast<GtkShellWindow*>(g_object_get_data(G_OBJECT(view), kSelfKey));
  if (self == nullptr) return G_SOURCE_REMOVE;  // the window is gone
  self->uri_check_pending_ = false;
  // Before the first commit, or while a load is under way, the shown address belongs to no loaded
  // page and is left alone. Otherwise, if a page at "page" moves to "page#two" without a load,
  // committed_ becomes "page#two".
  if (self->provisional_ || !self->committed_) return G_SOURCE_REMOVE;
  const gchar* uri = webkit_web_view_get_uri(self->view_);
  if (uri != nullptr) self->committed_ = uri;  // a same-document navigation
  return G_SOURCE_REMOVE;
}

// Serves both focus signals: event->in is nonzero on gain and zero on loss. FALSE lets GTK go on
// with its own focus handling.
gboolean GtkShellWindow::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  self->backend_.host().window_focus(self->label_, event->in != 0);
  return FALSE;
}

// The host is only informed here and has no say in the result; on_destroy follows.
gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  self->backend_.host().window_close_requested(self->label_);
  return FALSE;  // GTK destroys the window
}

gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // The window has reached the size asked for, so center() can trust GTK's own figure again. A
  // report of another size leaves the request standing.
  if (self->requested_size_ == std::pair(event->width, event->height))
    self->requested_size_.reset();
  return FALSE;
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Released while the view still exists, before the pointers are cleared.
  self->webview2_.reset();
  g_signal_handlers_disconnect_by_data(self->view_, self);
  g_object_set_data(G_OBJECT(self->view_), kSelfKey, nullptr);
  self->window_ = nullptr;
  self->view_ = nullptr;
  if (!self->channel_token_.empty()) {
    // From here on, a late POST with this token is refused as an unknown sender. Clearing the
    // token keeps the destructor from revoking it again.
    self->backend_.revoke_channel_token(self->channel_token_);
    self->channel_token_.clear();
  }
  // The label is still valid here, since window_gone only schedules the freeing.
  self->backend_.host().window_destroyed(self->label_);
  self->backend_.window_gone(self);
}

// Empty until the first page commits. While a new load is under way it still gives the previous
// page.
std::optional<std::string> GtkShellWindow::committed_url() {
  return committed_;
}

backend::Result GtkShellWindow::show() {
  gtk_widget_show(window_);
  return {};
}

backend::Result GtkShellWindow::focus() {
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
  return {};
}

// Destroys directly, without a delete-event, so the host gets window_destroyed but no
// window_close_requested. on_destroy has run by the time this returns and window_ is null, so the
// other window operations must not follow.
backend::Result GtkShellWindow::close() {
  gtk_widget_destroy(window_);
  return {};
}

backend::Result GtkShellWindow::maximize() {
  gtk_window_maximize(GTK_WINDOW(window_));
  return {};
}

backend::Result GtkShellWindow::unmaximize() {
  gtk_window_unmaximize(GTK_WINDOW(window_));
  return {};
}

backend::Result GtkShellWindow::set_fullscreen(bool on) {
  if (on) {
    gtk_window_fullscreen(GTK_WINDOW(window_));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(window_));
  }
  return {};
}

backend::Result GtkShellWindow::set_decorations(bool on) {
  gtk_window_set_decorated(GTK_WINDOW(window_), on);
  return {};
}

backend::Result GtkShellWindow::set_size(double width, double height) {
  // GTK applies a resize later and reports the old size until then. The request is remembered so
  // that center() called right after it uses the new size.
  requested_size_ = std::pair(static_cast<int>(width), static_cast<int>(height));
  gtk_window_resize(GTK_WINDOW(window_), requested_size_->first, requested_size_->second);
  return {};
}

backend::Result GtkShellWindow::center() {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkWindow* native = gtk_widget_get_window(window_);
  // A window not yet realized has no native window, so the primary monitor stands in. A display
  // may name no primary one; then the first monitor is used.
  GdkMonitor* monitor = native != nullptr ? gdk_display_get_monitor_at_window(display, native)
                                          : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::unexpected("no monitor to centre on");
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  if (requested_size_) std::tie(width, height) = *requested_size_;
  // The work area leaves out panels, and its origin counts on a second monitor. For 800 by 600 in
  // an area of 1920 by 1040 at 0,0 the window goes to 560,220; with the area at x 1920 it goes to
  // 2480,220.
  gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - width) / 2,
                  area.y + (area.height - height) / 2);
  return {};
}

backend::Result GtkShellWindow::navigate(const std::string& url) {
  load(url);
  return {};
}

// Clears the data of every window, because the data manager belongs to the shared context. The
// time span 0 means data of any age.
void GtkShellWindow::clear_browsing_data(std::function<void(backend::Result)> done) {
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(view_);
  // The C callback can capture nothing, so done travels on the heap as its data. The unique_ptr
  // there frees it on success and on failure, and nothing in it touches this window.
  auto* callback = new std::function<void(backend::Result)>(std::move(done));
  webkit_website_data_manager_clear(
      manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(backend::Result)>> finish(
            static_cast<std::function<void(backend::Result)>*>(data));
        GError* error = nullptr;
        if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                     &error)) {
          (*finish)({});
        } else {
          std::string text = error != nullptr ? error->message : "clearing browsing data failed";
          g_clear_error(&error);
          (*finish)(std::unexpected(text));
        }
      },
      callback);
}

// The message goes into the script unquoted, so it must be valid JSON: {"a":1} runs as
// window.__tqShellDeliver(JSON.stringify({"a":1})). No callback is given, so a script error is not
// reported back.
void GtkShellWindow::deliver_event(const std::string& message_json) {
  // JSON is a JavaScript expression: the page half gets it back as text.
  std::string script = "window.__tqShellDeliver(JSON.stringify(" + message_json + "))";
  std::string world(kChannelWorld);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      world.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tq::shell::gtk
