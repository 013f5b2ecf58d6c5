/*
 * Checks the page shown when a navigation fails, from its escaping helpers up to the decision to
 * show it at all. The title goes into HTML text and the retry address into a script literal, so
 * each is tested with input that would break out of its place. The last test ties the decision to
 * the renderer by requiring the same page from both.
 */
#include "scripts/offline_page_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tq::app {
namespace {

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The text of the page's one script element, as an HTML parser ends it: at
// the first "</script".
std::string_view script_text(std::string_view page) {
  // The page must contain a plain "<script>" tag, as a failed find is not handled. The result is a
  // view into the page, which must outlive it.
  const auto open = page.find("<script>");
  const auto body = open + std::string_view("<script>").size();
  return page.substr(body, page.find("</script", body) - body);
}

TEST(EscapeHtmlTextTest, EscapesAmpersandFirstAndOnlyTheFourCharacters) {
  EXPECT_EQ(escape_html_text(R"(a&b<c>d"e'f)"), "a&amp;b&lt;c&gt;d&quot;e'f");
  // Text that already looks escaped is escaped again, so the reader sees it as given. Replacing
  // the ampersand after the others would also damage their entities, turning "<" into "&amp;lt;".
  EXPECT_EQ(escape_html_text("&lt;"), "&amp;lt;");
  EXPECT_EQ(escape_html_text("تسولین"), "تسولین");
}

TEST(OfflineCodeLineTest, WritesTheStatusAsSignedDecimal) {
  EXPECT_EQ(offline_code_line(12), "کدِ خطا · error 12");
  EXPECT_EQ(offline_code_line(0), "کدِ خطا · error 0");
  // Written as a subtraction because 2147483648 does not fit in an int, and the minus sign is not
  // part of the literal.
  EXPECT_EQ(offline_code_line(-2147483647 - 1), "کدِ خطا · error -2147483648");
}

TEST(RenderOfflinePageTest, PutsTheEscapedTitleInTitleAndHeading) {
  const std::string page = render_offline_page("A&B <x> \"q\" &lt;", 13, "https://h/");
  const std::string escaped = "A&amp;B &lt;x&gt; &quot;q&quot; &amp;lt;";
  EXPECT_NE(page.find("<title>" + escaped + "</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>" + escaped + "</h1>"), std::string::npos);
  EXPECT_NE(page.find("<small>کدِ خطا · error 13</small>"), std::string::npos);
  // The title and address used here hold no braces, so a remaining "{{" could only be an unfilled
  // hole.
  EXPECT_EQ(page.find("{{"), std::string::npos);
}

TEST(RenderOfflinePageTest, RetryAddressKeepsAmpersandAndCannotLeaveTheScript) {
  const std::string page = render_offline_page(
      "Tessolin", 12, "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14");
  EXPECT_NE(script_text(page).find(
                R"(var U="https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14";)"),
            std::string::npos);

  const std::string hostile = render_offline_page(
      "Tessolin", 12, "https://h/\"</script><script>alert(1)</script><!--\u2028\u2029\\");
  // The parser ends a script at the first "</script" even inside a string, so escaping the quote
  // alone would not hold this address in the literal.
  const std::string_view script = script_text(hostile);
  EXPECT_NE(script.find(R"(var U="https://h/\"\u{3c}/script\u{3e}\u{3c}script\u{3e}alert(1))"
                        R"(\u{3c}/script\u{3e}\u{3c}!--\u{2028}\u{2029}\\";)"),
            std::string::npos)
      << script;
  // The one closing tag left is the page's own; an unescaped tag from the address would raise the
  // count.
  EXPECT_EQ(count(hostile, "</script"), 1u);
  EXPECT_EQ(count(hostile, "<!--"), 0u);
}

TEST(RenderOfflinePageTest, FilledTextIsNeverTakenForAHole) {
  // Each value contains the marker of another hole. Filling holes one after another over the whole
  // page would replace these markers too.
  const std::string page =
      render_offline_page("{{CODE_LINE}}{{RETRY_URL_LITERAL}}", 7, "{{TITLE}}");
  EXPECT_EQ(count(page, "<title>{{CODE_LINE}}{{RETRY_URL_LITERAL}}</title>"), 1u);
  EXPECT_EQ(count(page, "var U=\"{{TITLE}}\";"), 1u);
  // A filled {{CODE_LINE}} in the title would bring a second "error 7".
  EXPECT_EQ(count(page, "error 7"), 1u);
}

TEST(OfflinePageForNavigationTest, OnlyFailuresOtherThanACancelShowThePage) {
  constexpr std::string_view kPanel = "https://app.tamvo.example/app/tessolin?a=1&b=2";
  // Success gives no page whatever the status is; a failure gives none only for the cancel status
  // 14.
  EXPECT_EQ(offline_page_for_navigation(true, 0, "T", kPanel), std::nullopt);
  EXPECT_EQ(offline_page_for_navigation(true, 12, "T", kPanel), std::nullopt);
  EXPECT_EQ(offline_page_for_navigation(false, 14, "T", kPanel), std::nullopt);
  // 0 is an unknown failure, not a success.
  for (int status : {0, 1, 12, 13, 15, -14}) {
    const auto page = offline_page_for_navigation(false, status, "T", kPanel);
    ASSERT_TRUE(page.has_value()) << status;
    EXPECT_EQ(*page, render_offline_page("T", status, kPanel));
  }
}

}  // namespace
}  // namespace tq::app
