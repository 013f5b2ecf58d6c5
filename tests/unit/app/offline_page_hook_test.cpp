/*
 * Drives install_offline_page_hook and show_offline_page against a fake WebView2 in which one
 * object plays the controller, the webview and its settings. A test sets the fake's results first,
 * since installing consumes them, and installing then leaves a handler in the fake. Calling
 * complete() runs the stored handlers, and any page they show is recorded as UTF-16 and searched
 * as UTF-8.
 */
#include "src/main/offline_page_hook.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "scripts/js_literal.h"
#include "src/main/panel_url.h"

namespace tq::app {
namespace {

using webview2::E_FAIL;
using webview2::HRESULT;
using webview2::S_OK;

// The Edge-webview calls as Windows answers them, recorded.
struct FakeWebView final : webview2::Controller,
                           webview2::CoreWebView2,
                           webview2::CoreWebView2Settings {
  // These results answer the calls made while the hook is installed, so a test that wants a
  // failure must change them before install_offline_page_hook runs.
  HRESULT controller_result = S_OK;
  HRESULT settings_result = S_OK;
  HRESULT register_result = S_OK;
  // Empty until the setter is called, which keeps "not touched" apart from "set to false".
  std::optional<bool> error_page_enabled;
  std::vector<webview2::NavigationCompletedHandler> handlers;
  std::vector<std::u16string> shown;

  HRESULT get_CoreWebView2(webview2::CoreWebView2** webview) override {
    *webview = controller_result == S_OK ? this : nullptr;
    return controller_result;
  }
  // The pointer is filled in even when the result is a failure, so code under test that ignored
  // the HRESULT would reach the setter and be noticed.
  HRESULT get_Settings(webview2::CoreWebView2Settings** settings) override {
    *settings = this;
    return settings_result;
  }
  HRESULT add_NavigationCompleted(webview2::NavigationCompletedHandler handler,
                                  std::int64_t* token) override {
    *token = 1;
    // A refused registration keeps no handler, so complete() would then have nothing to run.
    if (register_result == S_OK) handlers.push_back(std::move(handler));
    return register_result;
  }
  HRESULT NavigateToString(const char16_t* html) override {
    shown.emplace_back(html);
    return S_OK;
  }
  HRESULT put_IsBuiltInErrorPageEnabled(bool enabled) override {
    error_page_enabled = enabled;
    return S_OK;
  }

  // A completed navigation; nullopt fields fail to be read.
  void complete(std::optional<bool> success, std::optional<std::int32_t> status) {
    // The arguments live on this stack frame, so a handler must finish with them before it
    // returns.
    struct Args final : webview2::NavigationCompletedEventArgs {
      std::optional<bool> success;
      std::optional<std::int32_t> status;
      HRESULT get_IsSuccess(bool* out) override {
        // The out value is left unwritten on failure, so the handler has to supply its own
        // fallback.
        if (!success) return E_FAIL;
        *out = *success;
        return S_OK;
      }
      HRESULT get_WebErrorStatus(std::int32_t* out) override {
        if (!status) return E_FAIL;
        *out = *status;
        return S_OK;
      }
    } args;
    args.success = success;
    args.status = status;
    // Handlers must answer S_OK in every case, including when the arguments could not be read.
    for (auto& handler : handlers) EXPECT_EQ(handler(this, &args), S_OK);
  }
};

std::string utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair into one code point: d83d de00 gives 0x10000 + (0x3d << 10) + 0x200 =
    // 0x1f600, written below as f0 9f 98 80. The bound on i + 1 keeps the extra step inside the
    // text.
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xd800) << 10) + (text[++i] - 0xdc00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

TEST(OfflinePageHook, AFailedLoadShowsThePageWithItsStatusAndThePanelRetry) {
  FakeWebView webview;
  install_offline_page_hook({"تسولین <&>", kPanelUrl}, webview);
  EXPECT_EQ(webview.error_page_enabled, false);
  ASSERT_EQ(webview.handlers.size(), 1u);

  webview.complete(false, 12);
  ASSERT_EQ(webview.shown.size(), 1u);
  const std::string page = utf8(webview.shown[0]);
  EXPECT_NE(page.find("کدِ خطا · error 12"), std::string::npos);
  // The title is HTML-escaped on its way into the page, so a product name cannot open a tag there.
  EXPECT_NE(page.find("<title>تسولین &lt;&amp;&gt;</title>"), std::string::npos);
  // The retry goes to the panel address exactly, its "&" unescaped.
  EXPECT_NE(page.find(js_string_literal_for_html_script(kPanelUrl)), std::string::npos);
  // Shows that the literal searched for above really holds a raw "&"; without one, that search
  // would prove nothing about escaping.
  EXPECT_NE(js_string_literal_for_html_script(kPanelUrl).find('&'), std::string::npos);
}

TEST(OfflinePageHook, SuccessAndCancelledLoadsShowNothing) {
  FakeWebView webview;
  install_offline_page_hook({"Tessolin", kPanelUrl}, webview);
  webview.complete(true, 0);
  // Success wins over the status: 12 with a failed load shows the page in the test above, but not
  // here.
  webview.complete(true, 12);
  // 14 is the cancelled status, the one failure in these tests that shows no page.
  webview.complete(false, 14);
  EXPECT_TRUE(webview.shown.empty());
  // Unreadable values count as a failure with status 0.
  webview.complete(std::nullopt, std::nullopt);
  webview.complete(false, -3);
  ASSERT_EQ(webview.shown.size(), 2u);
  // The "<" after the number pins its end, so a longer number beginning with 0 would not match.
  EXPECT_NE(utf8(webview.shown[0]).find("error 0<"), std::string::npos);
  EXPECT_NE(utf8(webview.shown[1]).find("error -3<"), std::string::npos);
}

TEST(OfflinePageHook, FailuresOfTheWebviewAreAbsorbed) {
  FakeWebView no_webview;
  no_webview.controller_result = E_FAIL;
  install_offline_page_hook({"Tessolin", kPanelUrl}, no_webview);
  EXPECT_TRUE(no_webview.handlers.empty());
  // An optional holding false still tests as true, so this passes just when the setter was not
  // called.
  EXPECT_FALSE(no_webview.error_page_enabled);

  FakeWebView no_settings;
  no_settings.settings_result = E_FAIL;
  install_offline_page_hook({"Tessolin", kPanelUrl}, no_settings);
  EXPECT_FALSE(no_settings.error_page_enabled);
  ASSERT_EQ(no_settings.handlers.size(), 1u);  // still hooked
  no_settings.complete(false, 7);
  EXPECT_EQ(no_settings.shown.size(), 1u);

  // A missing sender or argument object does nothing.
  show_offline_page({"Tessolin", kPanelUrl}, nullptr, nullptr);
}

}  // namespace
}  // namespace tq::app
