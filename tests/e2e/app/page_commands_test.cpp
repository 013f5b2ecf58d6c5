// The small page commands from the pages a user's shell really shows: a
// scenario page on the panel host calls them, then the same page on another
// platform host; both post what they got to the demo platform.

#include <gtest/gtest.h>

#include "shell_run.h"
#include "src/main/panel_url.h"

namespace tq::e2e {
namespace {

constexpr char kScenario[] = R"(<!doctype html><meta charset="utf-8"><title>scenario</title>
<script>
(async () => {
  const call = async (name, args) => {
    try { return { ok: true, value: await window.__TQ_SHELL__.core.invoke(name, args || {}) }; }
    catch (e) { return { ok: false, error: e }; }
  };
  const r = { host: location.host, panel_url: window.__TQ_PANEL_URL,
              boot_lang: window.__TQ_BOOT_LANG, desktop: window.__TAMVO_DESKTOP__ };
  for (const name of ["tamvo_app_ready", "tamvo_gate_show", "tamvo_gate_open", "Tamvo_app_ready",
                      "qeno_devtools"]) {
    r[name] = await call(name);
  }
  await fetch("/__demo/report", { method: "POST", body: JSON.stringify(r) });
  if (location.host === "app.tamvo.example") location.href = "https://qeno.tamvo.example/app/scenario";
})();
</script>)";

nlohmann::json ok_null() {
  return {{"ok", true}, {"value", nullptr}};
}
nlohmann::json error(const std::string& text) {
  return {{"ok", false}, {"error", text}};
}

TEST(PageCommands, GateAndReadyServeOnlyTheOwnPage) {
  auto platform = start_platform();
  platform->pages().put("/app/scenario", {"text/html; charset=utf-8", kScenario});
  const std::string panel = "https://app.tamvo.example/app/scenario";
  ShellRun shell({panel});

  const auto own = wait_for_report(*platform, 1);
  ASSERT_FALSE(own.is_null()) << shell.log();
  EXPECT_EQ(own["host"], "app.tamvo.example");
  EXPECT_EQ(own["panel_url"], panel);
  EXPECT_EQ(own["boot_lang"], "");
  EXPECT_EQ(own["desktop"], true);
  EXPECT_EQ(own["tamvo_app_ready"], ok_null());
  EXPECT_EQ(own["tamvo_gate_show"], ok_null());
  EXPECT_EQ(own["tamvo_gate_open"], ok_null());
  EXPECT_EQ(own["Tamvo_app_ready"], error("Command Tamvo_app_ready not allowed by ACL"));
  EXPECT_EQ(own["qeno_devtools"], error("Command qeno_devtools not found"));

  // The same main window on the sibling's host: admitted by the access
  // table, but not the application's own page. The globals stay.
  const auto other = wait_for_report(*platform, 2);
  ASSERT_FALSE(other.is_null()) << shell.log();
  EXPECT_EQ(other["host"], "qeno.tamvo.example");
  EXPECT_EQ(other["panel_url"], panel);
  EXPECT_EQ(other["tamvo_app_ready"], error("ready: not the application's own page"));
  EXPECT_EQ(other["tamvo_gate_show"], error("gate: not the application's own page"));
  EXPECT_EQ(other["tamvo_gate_open"], error("gate: not the application's own page"));
}

}  // namespace
}  // namespace tq::e2e
