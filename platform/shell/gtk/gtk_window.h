// One GTK window filled by one WebKitWebView: the gtk backend's window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/shell/backend.h"
#include "platform/webview2/webkit/webkit_webview2.h"

namespace tq::shell::gtk {

// Declares a backend window whose GTK and WebKit events come back through static callbacks. C
// signals can't call member functions, so most callbacks take the object as the trailing `self`
// pointer. Construction and start() are separate steps, and both take the same kind of spec. The
// private fields keep load and size state between one callback and the next.
class GtkBackend;

class GtkShellWindow final : public backend::Window {
 public:
  GtkShellWindow(GtkBackend& backend, const backend::WindowSpec& spec);
  ~GtkShellWindow() override;
  GtkShellWindow(const GtkShellWindow&) = delete;
  GtkShellWindow& operator=(const GtkShellWindow&) = delete;

  // Shows the window as asked and loads its first address.
  void start(const backend::WindowSpec& spec);

  std::optional<std::string> committed_url() override;
  backend::Result show() override;
  backend::Result focus() override;
  backend::Result close() override;
  backend::Result maximize() override;
  backend::Result unmaximize() override;
  backend::Result set_fullscreen(bool on) override;
  backend::Result set_decorations(bool on) override;
  backend::Result set_size(double width, double height) override;
  backend::Result center() override;
  backend::Result navigate(const std::string& url) override;
  void clear_browsing_data(std::function<void(backend::Result)> done) override;
  void deliver_event(const std::string& message_json) override;
  // The window keeps ownership; the pointer must not be used once webview2_ is gone.
  webview2::Controller* controller() override { return webview2_.get(); }
  const std::string& label() const { return label_; }
  // Hands out a WebKitWebView as void*, so a caller has to cast back to exactly that type.
  void* native_webview() override { return view_; }

 private:
  // Answers go through `reply`, which WebKit lets a handler reference and complete after
  // returning. TRUE tells WebKit the message was handled.
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  // WebKit shows its own error page unless this returns TRUE.
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static void on_uri_changed(WebKitWebView* view, GParamSpec* spec, gpointer self);
  // Takes the view, not the window, unlike the callbacks around it. The signature fits a GLib
  // source function, where returning TRUE means being called again.
  static gboolean check_same_document(gpointer view);
  void load(const std::string& url);
  static gboolean on_focus(GtkWidget* widget, GdkEventFocus* event, gpointer self);
  // For GTK's delete event, TRUE keeps the window and FALSE lets the default handler destroy it.
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);

  // A reference, so the backend has to outlive the window.
  GtkBackend& backend_;
  std::string label_;
  std::string channel_token_;
  // Plain pointers: destroying this object's members releases none of the three GTK objects.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::unique_ptr<webview2::WebKitWebView2> webview2_;
  std::optional<std::string> committed_;
  bool provisional_ = false;
  bool uri_check_pending_ = false;
  // A size asked for that the window has not reached yet: GTK reports the
  // old size until the window manager configures the new one.
  std::optional<std::pair<int, int>> requested_size_;
};

}  // namespace tq::shell::gtk
