// The built program updates itself from a page on the panel host: the page
// fetches a package from the demo platform, streams it through the update
// commands, collects the progress events and installs. The sandbox's debsig
// folders hold a policy for a key made at test time; `xdg-open` is a
// recording fake first on PATH.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/e2e/app/shell_run.h"
#include "tests/integration/trust/debsig_fixture.h"

namespace tq::e2e {
namespace {

// The fixture installs the trust for the test key and a fake xdg-open, then run_scenario serves a
// package and a scripted page from the demo platform and starts the shell on that page. The page
// drives the update commands and posts one JSON report with their results and the progress events.
// The tests check that report, whether the shell goes on running and what the fake wrote down. The
// page's script repeats the package path, the file name and the chunk size of 3000 that the C++
// side uses, so they have to be changed together.
constexpr char kScenarioPath[] = "/app/update-scenario";
constexpr char kPackagePath[] = "/downloads/update.deb";
constexpr char kFileName[] = "tessolin_2.0_amd64.deb";

// The script wraps each command in `call`, which turns a rejection into ok: false with its error,
// so a refused command still ends in a report. The progress listener is registered before the
// first command so that no event is missed. Chunks are awaited one by one and so arrive in order;
// 3000 bytes, a multiple of three, become 4000 base64 characters without padding. Events may trail
// the replies, hence the wait of up to 5 s for one event per chunk. If begin fails, no chunk is
// sent and install is still tried.
constexpr char kScenario[] = R"(<!doctype html><meta charset="utf-8"><title>update</title>
<script>
(async () => {
  const shell = window.__TQ_SHELL__;
  const call = async (name, args) => {
    try { return { ok: true, value: await shell.core.invoke(name, args || {}) }; }
    catch (e) { return { ok: false, error: typeof e === "string" ? e : e.message }; }
  };
  const events = [];
  await shell.events.on("tamvo://update-progress", (payload) => events.push(JSON.stringify(payload)));
  const bytes = new Uint8Array(await (await fetch("/downloads/update.deb")).arrayBuffer());
  const r = { size: bytes.length, chunks: [] };
  r.begin = await call("tamvo_update_begin", { filename: "tessolin_2.0_amd64.deb", total: bytes.length });
  for (let at = 0; r.begin.ok && at < bytes.length; at += 3000) {
    let binary = "";
    for (const b of bytes.subarray(at, at + 3000)) binary += String.fromCharCode(b);
    r.chunks.push(await call("tamvo_update_chunk", { data: btoa(binary) }));
  }
  for (let waited = 0; events.length < r.chunks.length && waited < 5000; waited += 50) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  r.events = events.slice();
  r.install = await call("tamvo_update_install");
  await fetch("/__demo/report", { method: "POST", body: JSON.stringify(r) });
})();
</script>)";

class UpdateE2e : public ::testing::Test {
 protected:
  UpdateE2e() {
    // The test key's policy and keyring where debsig-verify looks.
    for (const auto& [from, to] : {std::pair{"policies", "TQ_SANDBOX_DEBSIG_POLICIES"},
                                   std::pair{"keyrings", "TQ_SANDBOX_DEBSIG_KEYRINGS"}}) {
      const char* folder = std::getenv(to);
      if (folder == nullptr) throw std::runtime_error("the sandbox has no debsig folders");
      // Copies the contents into the sandbox's folder. Without an overwrite option fs::copy throws
      // if one of the files is already there.
      fs::copy(debsig_.root() / from, folder, fs::copy_options::recursive);
    }
    const fs::path bin = session_root() / "fake-bin";
    fs::create_directories(bin);
    // Writes each argument on a line of its own, first to a ".part" file that is then renamed, so
    // a reader finds either no record or a complete one.
    std::ofstream(bin / "xdg-open")
        << fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" > '{0}.part' && mv '{0}.part' '{0}'\n",
                       record().string());
    // A file made by ofstream is not executable, and the PATH search would pass over it.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // The fake comes first and the rest of PATH stays, so other tools are still found. The value
    // goes to the shell alone; the test's own environment is unchanged.
    path_ = bin.string() + ":" + std::getenv("PATH");
    // Its own update folder: test cases run side by side.
    fs::create_directories(tmpdir());
  }

  static fs::path tmpdir() { return session_root() / "tmp"; }

  static fs::path record() { return session_root() / "xdg-open.args"; }

  // The scenario's report after streaming `package`, with the shell still
  // as it was then.
  nlohmann::json run_scenario(const fs::path& package, std::unique_ptr<ShellRun>& shell) {
    // Both pages have to be in place before the shell starts, because it opens the scenario at
    // once.
    platform_->pages().put(kPackagePath,
                           {"application/vnd.debian.binary-package", read_file(package)});
    platform_->pages().put(kScenarioPath, {"text/html; charset=utf-8", kScenario});
    // The caller owns the shell, so it lives on after this function and can be watched. The
    // scenario lies on the panel host, which lets its address be given as the first argument.
    shell = std::make_unique<ShellRun>(
        std::vector<std::string>{std::string("https://app.tamvo.example") + kScenarioPath},
        std::map<std::string, std::optional<std::string>>{{"PATH", path_},
                                                          {"TMPDIR", tmpdir().string()}});
    auto report = wait_for_report(*platform_, 1, 60s);
    // ADD_FAILURE rather than a fatal assertion, which cannot be used in a function that returns a
    // value.
    if (report.is_null()) ADD_FAILURE() << "no report; the shell said:\n" << shell->log();
    return report;
  }

  void expect_streamed(const nlohmann::json& report, std::uint64_t size) {
    ASSERT_TRUE(report["begin"]["ok"]) << report.dump();
    // The shell was given tmpdir() as TMPDIR, so the package has to land beneath it.
    EXPECT_EQ(report["begin"]["value"], (tmpdir() / "tamvo-update" / kFileName).string());
    // Rounds up: 7000 bytes make 9999 / 3000 = 3 chunks.
    ASSERT_EQ(report["chunks"].size(), (size + 2999) / 3000);
    ASSERT_EQ(report["events"].size(), report["chunks"].size());
    for (std::size_t i = 0; i < report["chunks"].size(); ++i) {
      // For 7000 bytes the running totals are 3000, 6000 and 7000, the last one capped at the
      // size, and the percentages 43, 86 and 100.
      const std::uint64_t received = std::min<std::uint64_t>((i + 1) * 3000, size);
      EXPECT_EQ(report["chunks"][i]["value"], received);
      const auto percent = static_cast<int>(std::lround(100.0 * received / size));
      // The page stored each event as JSON text, so key order and the whole-number percentage are
      // compared too.
      EXPECT_EQ(report["events"][i], fmt::format(R"({{"received":{},"total":{},"percent":{}}})",
                                                 received, size, percent));
    }
  }

  // Members are initialised before the constructor body, which already reads debsig_.root().
  trust::testing::DebsigFixture debsig_;
  std::unique_ptr<demo::DemoPlatform> platform_ = start_platform();
  std::string path_;
};

bool not_wired(const nlohmann::json& report) {
  return report["begin"]["error"] == "not available in this build";
}

TEST_F(UpdateE2e, SignedPackageIsHandedToXdgOpenAndTheShellEndsWithZero) {
  std::unique_ptr<ShellRun> shell;
  const auto report = run_scenario(debsig_.signed_deb(), shell);
  const auto reported_at = std::chrono::steady_clock::now();
  if (not_wired(report)) GTEST_SKIP() << "the dispatcher does not route the update commands yet";
  expect_streamed(report, fs::file_size(debsig_.signed_deb()));
  ASSERT_TRUE(report["install"]["ok"]) << report.dump();
  EXPECT_EQ(report["install"]["value"], report["begin"]["value"]);

  while (shell->running() && std::chrono::steady_clock::now() - reported_at < 20s) {
    std::this_thread::sleep_for(10ms);
  }
  // Measured from the arrival of the report, a little after the reply, so less than the full 0.9 s
  // may be seen; the 500 ms bound leaves 400 ms for that.
  const auto ended_after = std::chrono::steady_clock::now() - reported_at;
  ASSERT_FALSE(shell->running()) << shell->log();
  EXPECT_EQ(shell->exit_code(), 0) << shell->log();
  // The report left the page right after the reply; the exit came 0.9 s
  // after the reply.
  EXPECT_GE(ended_after, 500ms);
  EXPECT_LT(ended_after, 15s);
  // One line means that xdg-open got exactly one argument, the path install returned.
  EXPECT_EQ(read_file(record()), report["install"]["value"].get<std::string>() + "\n");
}

TEST_F(UpdateE2e, UnsignedPackageIsRefusedAndTheShellRunsOn) {
  std::unique_ptr<ShellRun> shell;
  const auto report = run_scenario(debsig_.unsigned_deb(), shell);
  if (not_wired(report)) GTEST_SKIP() << "the dispatcher does not route the update commands yet";
  // An unsigned package streams just like a signed one; the refusal comes only at install.
  expect_streamed(report, fs::file_size(debsig_.unsigned_deb()));
  EXPECT_EQ(report["install"],
            nlohmann::json({{"ok", false},
                            {"error",
                             "the installer is not signed by a publisher this system "
                             "trusts; it was not started"}}));
  // Longer than the 0.9 s after which a successful install ends the shell, so a wrongly scheduled
  // exit would show.
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(shell->running()) << shell->log();
  EXPECT_FALSE(fs::exists(record()));
}

}  // namespace
}  // namespace tq::e2e
