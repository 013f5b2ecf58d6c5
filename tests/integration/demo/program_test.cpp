// The tamvo-demo-platform program as the demo run and the test sandbox start it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "demo/command_line.h"
#include "demo/state_folder.h"
#include "demo/update_package.h"
#include "platform/trust/trust.h"
#include "src/update/update_trust.h"
#include "tests/integration/demo/curl_request.h"
#include "tests/support/temp_folder.h"

// Runs the demo platform program as a child process and checks it from outside, then tests its
// state folder and command line code by direct calls. The child's first output line says that it
// is ready or why it refused, and tests wait for it before they read ports and certificates from
// the state folder. HTTPS requests go through the proxy or a connect-to mapping, and control calls
// go to a plain HTTP port on loopback. Stopping or waiting for the child yields its exit status, 0
// after SIGTERM and 1 after a refusal.
extern char** environ;

namespace tq::testing {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int file_port(const std::filesystem::path& path) {
  // stoi stops at the first character that is not a digit, so a trailing line feed does no harm:
  // "8443\n" gives 8443. A missing or empty file makes it throw.
  return std::stoi(read_file(path));
}

// One run of the program; ended by SIGTERM to its pid.
class Program {
 public:
  // The arguments are taken by value because argv needs writable char pointers. Those pointers
  // lead into the strings, which must stay alive and unchanged until posix_spawn has returned.
  Program(std::vector<std::string> args, const std::string& runtime_dir) {
    std::string program = TQ_DEMO_PLATFORM_PROGRAM;
    std::vector<char*> argv{program.data()};
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text{"XDG_RUNTIME_DIR=" + runtime_dir};
    // The inherited setting is left out so that the child sees exactly one XDG_RUNTIME_DIR; with
    // two entries, which one it reads would be open.
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string_view(*e).starts_with("XDG_RUNTIME_DIR=")) env_text.emplace_back(*e);
    // Filled only once env_text is complete, since a growing vector moves its strings and would
    // leave earlier pointers stale.
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    // O_CLOEXEC closes both pipe ends in the child. The copies made by dup2 do not carry the flag,
    // so the child keeps the pipe as descriptors 1 and 2.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Standard error shares the pipe, so first_line sees a refusal as well as the ready line.
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent keeps just the read end. If it also held the write end, a child that exits
    // without a line feed would never give end of file, and first_line would sit out its timeout.
    out_fd_ = out[0];
  }
  ~Program() {
    // wait sets pid_ to -1, so a child already collected is not signalled again.
    if (pid_ > 0) stop();
    ::close(out_fd_);
  }

  // The program's output up to its first line feed or its end.
  std::string first_line() {
    std::string text;
    char c;
    // Bytes are read one at a time, so nothing after the line feed is consumed. The 30 seconds
    // apply to each byte, not the line, and on a timeout or end of file the text so far is
    // returned.
    pollfd fd{out_fd_, POLLIN, 0};
    while (::poll(&fd, 1, 30'000) > 0 && ::read(out_fd_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }

  // SIGTERM, then the exit status.
  int stop() {
    ::kill(pid_, SIGTERM);
    return wait();
  }

  // Gives -1 when there is no child to collect, because the spawn failed or an earlier call has
  // already collected it.
  int wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child killed by a signal gives 128 plus its number, so an unhandled SIGTERM, number 15,
    // gives 143. A 0 from stop thus shows that the program handled the signal and ended by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
};

// Control calls use plain HTTP straight to the loopback port, so they need neither a CA nor a
// mapping.
CurlResult control(int port, const std::string& path, const std::string& body) {
  CurlRequest r;
  r.url = "http://127.0.0.1:" + std::to_string(port) + path;
  r.method = "POST";
  r.body = body;
  return perform(r);
}

TEST(DemoProgram, DemoRunWritesItsPrivateFolderAndServesThroughItsProxy) {
  TempFolder runtime;
  // With no arguments the state folder is tamvo-demo under the runtime directory.
  Program program({}, runtime.path().string());
  const std::string ready = program.first_line();
  ASSERT_TRUE(ready.starts_with("tamvo-demo-platform: ready https=")) << ready;

  const auto folder = runtime.path() / "tamvo-demo";
  struct stat info {};
  // lstat looks at the entry itself, so a link in place of the folder would not pass as one. The
  // mask also covers the setuid, setgid and sticky bits, so the mode must be exactly 0700.
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  for (const char* name : {"ca.pem", "leaf.pem", "https-port", "proxy-port", "control-port"})
    EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(folder / "leaf-key.pem"));

  // The demo shell hands libcurl the leaf itself as its only trust.
  CurlRequest page;
  page.url = "https://app.tamvo.example/app/tessolin";
  page.ca_file = (folder / "leaf.pem").string();
  // No connect-to entry is needed here: curl names the host in its CONNECT, and the proxy brings
  // it to the platform.
  page.proxy = "http://127.0.0.1:" + std::to_string(file_port(folder / "proxy-port"));
  auto reply = perform(page);
  EXPECT_EQ(reply.code, CURLE_OK) << curl_easy_strerror(reply.code);
  EXPECT_EQ(reply.status, 200);

  const int control_port = file_port(folder / "control-port");
  auto token = control(control_port, "/__demo/refresh-token", "{}");
  ASSERT_EQ(token.status, 200);
  auto refresh_token = nlohmann::json::parse(token.body)["refreshToken"].get<std::string>();
  EXPECT_EQ(control(control_port, "/__demo/switches",
                    R"({"path": "/api/auth/refresh", "mode": "refuse"})")
                .status,
            200);
  // The same request object is used again, so the leaf and the proxy stay set.
  page.url = "https://app.tamvo.example/api/auth/refresh";
  page.method = "POST";
  page.body = nlohmann::json{{"refreshToken", refresh_token}}.dump();
  // The refusal must not spend the token, because the identical request has to succeed once the
  // switch is cleared.
  EXPECT_EQ(perform(page).status, 401);
  EXPECT_EQ(control(control_port, "/__demo/switches/clear", "{}").status, 200);
  EXPECT_EQ(perform(page).status, 200);

  CurlRequest log;
  log.url = "http://127.0.0.1:" + std::to_string(control_port) + "/__demo/log";
  auto entries = nlohmann::json::parse(perform(log).body);
  EXPECT_EQ(entries.back()["path"], "/api/auth/refresh");
  EXPECT_EQ(entries.back()["status"], 200);

  // A test still waiting for reports does not hold up the end.
  std::thread waiting([&] {
    CurlRequest wait;
    wait.url = "http://127.0.0.1:" + std::to_string(control_port) +
               "/__demo/reports?count=1&timeout_ms=60000";
    perform(wait);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto stop_started = std::chrono::steady_clock::now();
  EXPECT_EQ(program.stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - stop_started, std::chrono::seconds(30));
  waiting.join();
}

TEST(DemoProgram, SandboxRunServesWithoutAProxyAndTakesItsSwitches) {
  TempFolder runtime;
  const auto folder = runtime.path() / "state";
  // A folder left by another run: too open, with a stale proxy port.
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  std::ofstream(folder / "proxy-port") << "1\n";
  std::ofstream(runtime.path() / "scenario.html") << "<p>scenario</p>";

  // The runtime directory does not exist, so the run works only if --state-dir alone decides where
  // the files go.
  Program program({"--no-proxy", "--state-dir", folder.string(), "--refresh-token", "seeded-token",
                   "--fail", "/api/sso/ticket", "--page",
                   "/app/tessolin/scenario=" + (runtime.path() / "scenario.html").string()},
                  "/nonexistent");
  const std::string ready = program.first_line();
  ASSERT_NE(ready.find("proxy=none"), std::string::npos) << ready;
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  // A leftover port file would point its readers at a proxy that this run does not have.
  EXPECT_FALSE(std::filesystem::exists(folder / "proxy-port"));

  CurlRequest r;
  r.ca_file = (folder / "ca.pem").string();
  r.connect_to = {"::127.0.0.1:" + std::to_string(file_port(folder / "https-port"))};
  r.url = "https://app.tamvo.example/app/tessolin/scenario";
  auto page = perform(r);
  EXPECT_EQ(page.body, "<p>scenario</p>");
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");

  r.method = "POST";
  r.headers = {"Content-Type: application/json"};
  r.url = "https://app.tamvo.example/api/auth/refresh";
  r.body = R"({"refreshToken":"seeded-token"})";
  EXPECT_EQ(perform(r).status, 200);
  r.url = "https://app.tamvo.example/api/sso/ticket";
  r.body = R"({"panel":"qeno-desktop"})";
  // No Authorization header is sent, which would normally earn a 401; the 500 shows that the
  // switch answers before the endpoint's own checks.
  EXPECT_EQ(perform(r).status, 500);

  EXPECT_EQ(program.stop(), 0);
}

TEST(DemoProgram, ServesAnUpdateSignedByTheKeyOfItsOwnDebsigFolders) {
  TempFolder runtime;
  const auto folder = runtime.path() / "state";
  Program program({"--no-proxy", "--state-dir", folder.string()}, "/nonexistent");
  ASSERT_TRUE(program.first_line().starts_with("tamvo-demo-platform: ready")) << folder;

  CurlRequest r;
  r.ca_file = (folder / "ca.pem").string();
  r.connect_to = {"::127.0.0.1:" + std::to_string(file_port(folder / "https-port"))};
  r.url = std::string("https://app.tamvo.example") + demo::kUpdatePackagePath;
  const auto package = perform(r);
  ASSERT_EQ(package.status, 200);
  EXPECT_EQ(package.header("Content-Type"), demo::kUpdatePackageType);
  const auto deb = runtime.path() / "update.deb";
  // The package is binary, so the stream must not translate any bytes. It closes at the end of the
  // statement, and the checks below read a whole file.
  std::ofstream(deb, std::ios::binary) << package.body;

  const auto folders = update::demo_debsig_folders(folder);
  // The same file is judged twice, and only the debsig folders differ: the demo key counts when
  // the demo's folders are named and not by default.
  EXPECT_TRUE(trust::is_signed_by_trusted_party(deb, {.debsig_folders = folders}));
  EXPECT_FALSE(trust::is_signed_by_trusted_party(deb));
  // Only the public half stays: one policy and one keyring, no GnuPG home.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "debsig")) {
    if (entry.is_regular_file()) files.push_back(entry.path().filename().native());
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::ranges::sort(files);
  EXPECT_EQ(files, (std::vector<std::string>{"debsig.gpg", "tamvo-demo.pol"}));
  EXPECT_EQ(program.stop(), 0);
}

TEST(DemoProgram, RefusesAStateFolderThatIsALink) {
  TempFolder runtime;
  std::filesystem::create_directory(runtime / "elsewhere");
  // The link leads to a real folder, so the refusal must come from the link itself and not from a
  // missing target.
  std::filesystem::create_directory_symlink(runtime / "elsewhere", runtime / "tamvo-demo");
  Program program({}, runtime.path().string());
  EXPECT_NE(program.first_line().find("is not a folder"), std::string::npos);
  // Uses wait and not stop: no signal is sent, so the 1 is the status the program chose for
  // itself.
  EXPECT_EQ(program.wait(), 1);
}

TEST(DemoProgram, RefusesABadCommandLine) {
  // Port numbers end at 65535, so 70000 is a number but not a port.
  Program program({"--port", "70000"}, "/nonexistent");
  EXPECT_NE(program.first_line().find("not a port number"), std::string::npos);
  EXPECT_EQ(program.wait(), 1);
}

TEST(DemoStateFolder, IsPrivateAndOwnedOrRefused) {
  TempFolder root;
  auto mode_of = [](const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // If lstat fails, info stays zeroed and the mode reads 0, which matches none of the expected
    // values.
    return info.st_mode & 07777;
  };
  EXPECT_TRUE(demo::prepare_private_folder(root / "new"));
  EXPECT_EQ(mode_of(root / "new"), 0700u);

  // mkdir's mode is cut down by the umask, so the chmod that follows makes sure the folder really
  // is open to all.
  ASSERT_EQ(::mkdir((root / "open").c_str(), 0777), 0);
  ::chmod((root / "open").c_str(), 0777);
  // A folder of one's own that is too open is tightened and accepted, not refused.
  EXPECT_TRUE(demo::prepare_private_folder(root / "open"));
  EXPECT_EQ(mode_of(root / "open"), 0700u);

  std::ofstream(root / "file") << "x";
  EXPECT_FALSE(demo::prepare_private_folder(root / "file"));
  // Only the last folder of the path is created; a missing parent makes the call fail.
  EXPECT_FALSE(demo::prepare_private_folder(root / "missing-parent" / "x"));

  // Giving a folder to another user takes root's rights, so this case runs only then.
  if (::geteuid() == 0) {
    ASSERT_EQ(::mkdir((root / "theirs").c_str(), 0700), 0);
    ASSERT_EQ(::chown((root / "theirs").c_str(), 65534, 65534), 0);
    auto refused = demo::prepare_private_folder(root / "theirs");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("another user"), std::string::npos);
  }
}

TEST(DemoCommandLine, ParsesEveryOption) {
  std::vector<std::string_view> args{"--port", "443",       "--no-proxy",      "--control-port",
                                     "9000",   "--host",    "a.tamvo.example", "--hang",
                                     "/api/x", "--down",    "--refresh-token", "t",
                                     "--page", "/p=f.html", "--state-dir",     "/s"};
  auto line = demo::parse_command_line(args);
  ASSERT_TRUE(line) << line.error();
  EXPECT_EQ(line->platform.port, 443);
  EXPECT_FALSE(line->platform.with_proxy);
  EXPECT_TRUE(line->platform.start_down);
  EXPECT_EQ(line->control_port, 9000);
  EXPECT_EQ(line->platform.hosts, std::vector<std::string>{"a.tamvo.example"});
  // Fatal, because the next line indexes the list.
  ASSERT_EQ(line->switches.size(), 1u);
  EXPECT_EQ(line->switches[0].second, demo::SwitchMode::Hang);
  EXPECT_EQ(line->refresh_tokens, std::vector<std::string>{"t"});
  // The --page value is split at the equals sign: "/p=f.html" gives the path "/p" and the file
  // "f.html".
  EXPECT_EQ(line->pages.at(0).first, "/p");
  EXPECT_EQ(line->pages.at(0).second, "f.html");
  EXPECT_EQ(line->state_folder, "/s");

  auto defaults = demo::parse_command_line({});
  ASSERT_TRUE(defaults);
  EXPECT_TRUE(defaults->platform.with_proxy);
  EXPECT_EQ(defaults->platform.port, 0);
}

TEST(DemoCommandLine, RefusesBadOptions) {
  // Covers a missing value, text and a negative number as a port, a switch path without a leading
  // slash, a page without an equals sign or without the slash, an unknown option, and digits
  // followed by other text, where "1e3" must not be read as 1.
  const std::vector<std::vector<std::string_view>> bad = {
      {"--port"},           {"--port", "x"},   {"--port", "-1"}, {"--refuse", "api"},
      {"--page", "nopath"}, {"--page", "p=f"}, {"--bogus"},      {"--control-port", "1e3"}};
  for (const auto& args : bad) EXPECT_FALSE(demo::parse_command_line(args)) << args[0];
}

}  // namespace
}  // namespace tq::testing
