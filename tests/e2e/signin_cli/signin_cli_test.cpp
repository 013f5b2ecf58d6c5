// "--tamvo-signin-state" and "--tamvo-signout" as a user runs them: the built
// program, the real keyring of this test's session, and the platform's
// production host name leading to a test server inside the sandbox.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/certificate_maker.h"
#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/signin_directory.h"
#include "tests/support/child_process.h"
#include "tq/settings.h"

namespace tq {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;

// Runs the built program with its sign-in flags and compares standard output, standard error and
// the exit code, then looks at what the run left behind: the keyring record, the stamp file and
// the requests that reached a local TLS server. The fixture has that server listening before a
// test body begins, and run() starts the program as a child with a changed environment where a
// case needs one. The server's request list is shared between its own threads and the test, under
// a mutex. TQ_BINARY_DIR, TQ_SESSION_ROOT and TQ_SANDBOX_CA_FILE must be set.
std::string program() {
  return std::string(std::getenv("TQ_BINARY_DIR")) + "/bin/tessolin";
}

std::string platform_host() {
  std::string host = settings::kPlatformOrigin;
  return host.substr(host.find("://") + 3);
}

// The platform as far as sign-out needs it: records every request.
class TestPlatform {
 public:
  // The certificate files are written before SSLServer is constructed, as it loads them there. The
  // throws come before thread_ is started, since unwinding over a joinable thread would terminate
  // the test program. The constructor returns only once the server is running, so a child started
  // next finds it listening.
  TestPlatform() {
    const std::vector<std::string> names{platform_host()};
    auto certificates = demo::make_certificates(names);
    if (!certificates) throw std::runtime_error(certificates.error());
    const fs::path folder = std::getenv("TQ_SESSION_ROOT");
    if (!demo::write_certificates(*certificates, folder)) throw std::runtime_error("write");
    // The sandbox's only trusted CA.
    std::ofstream(std::getenv("TQ_SANDBOX_CA_FILE"), std::ios::trunc) << certificates->ca_pem;
    server_ = std::make_unique<httplib::SSLServer>((folder / demo::kLeafFileName).c_str(),
                                                   (folder / demo::kLeafKeyFileName).c_str());
    // Takes a POST to any path and keeps it as path, one space and body, the form the sign-out
    // test compares with. Other methods have no handler here and are not recorded.
    server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      requests_.push_back(request.path + " " + request.body);
      response.set_content("{}", "application/json");
    });
    // The program connects by the production origin, so the server has to sit on the https port
    // itself. Only one TestPlatform can hold it at a time.
    if (!server_->bind_to_port("127.0.0.1", 443)) throw std::runtime_error("port 443");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~TestPlatform() {
    // stop() makes listen_after_bind return; joining first would wait forever.
    server_->stop();
    thread_.join();
  }
  std::vector<std::string> requests() {
    // Hands out a copy made under the lock, because handler threads may still be appending.
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// The refresh token appears again in the logout body expected below, so the two have to be changed
// together.
const std::string kRecord =
    R"({"v":1,"user_id":"u-42","refresh_token":"refresh-abcdefghijklmnop","updated_at":1700000000000})";

// A fatal assertion leaves only this helper, not the test that called it.
void store(const std::string& text) {
  auto stored = signin::store_record(signin::vault_target(), text);
  ASSERT_TRUE(stored.has_value()) << stored.error();
}

// True only if the read succeeded and found a record; a failed read counts as no record.
bool has_record() {
  auto record = signin::read_record(signin::vault_target());
  return record.has_value() && record->has_value();
}

// A file that cannot be opened gives an empty string, so a caller that needs the file asserts on
// the content first.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path stamp_file() {
  return signin::signin_dir() / "signed-out-at";
}

testing::ProgramOptions env_options(const std::string& name, const std::string& value) {
  testing::ProgramOptions options;
  options.env[name] = value;
  return options;
}

testing::ProgramOptions argv0_options(std::optional<std::string> argv0) {
  testing::ProgramOptions options;
  options.argv0 = std::move(argv0);
  return options;
}

ProgramRun run(const std::vector<std::string>& args, testing::ProgramOptions options = {}) {
  return testing::run_program(program(), args, options);
}

// GoogleTest builds a new fixture for each test, so every test starts with a fresh server and an
// empty request list. The keyring and the sign-in folder are not reset here.
class SigninCli : public ::testing::Test {
 protected:
  TestPlatform platform_;
};

TEST_F(SigninCli, StateReportsTheStoredRecord) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    const char* line;
  };
  // The last row is an entry that can be read but is not a valid record: it counts as signed out,
  // not as an error.
  const Case cases[] = {
      {"no entry", std::nullopt, "shared sign-in: signed out\n"},
      {"a record", kRecord, "shared sign-in: signed in\n"},
      {"a text that is no record", R"({"v":2})", "shared sign-in: signed out\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one keyring entry, so each begins by removing what the row before it stored.
    // Deleting has to succeed even when there is no entry.
    auto removed = signin::delete_record(signin::vault_target());
    ASSERT_TRUE(removed.has_value());
    if (c.stored) store(*c.stored);
    const ProgramRun result = run({"--tamvo-signin-state"});
    EXPECT_EQ(result.out, c.line);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
  }
  // Reporting the state is a local matter: not even the row with a valid record posts anything to
  // the platform.
  EXPECT_TRUE(platform_.requests().empty());
}

TEST_F(SigninCli, StateWithoutAnyCredentialStoreIsSignedOut) {
  store(kRecord);
  // Only the child gets the dead bus address; the record stays in the keyring. A state query
  // answers "signed out" with code 0 here, whereas a sign-out under the same condition fails with
  // code 2.
  const ProgramRun result = run({"--tamvo-signin-state"},
                                env_options("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"));
  EXPECT_EQ(result.out, "shared sign-in: signed out\n");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(SigninCli, SignoutRemovesTheRecordLogsOutAndAdvancesTheStamp) {
  store(kRecord);
  // Sign-out does its full work even with this variable set to "0": record, logout request and
  // stamp are all checked below.
  const ProgramRun result = run({"--tamvo-signout"}, env_options("TAMVO_SHARED_SIGNIN", "0"));
  EXPECT_EQ(result.out, "shared sign-in: signed out (record removed)\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(has_record());
  const auto requests = platform_.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Compared as one string, so key order and spacing count. EXPECT_TRUE with a fixed message keeps
  // the request and its token out of the failure output.
  EXPECT_TRUE(requests[0] ==
              R"(/api/auth/logout {"everywhere":true,"refreshToken":"refresh-abcdefghijklmnop"})")
      << "unexpected logout request";
  const std::string stamp = read_file(stamp_file());
  ASSERT_FALSE(stamp.empty());
  EXPECT_EQ(stamp.back(), '\n');
  // stoll stops at the newline. The stamp is in milliseconds and may be at most one minute behind
  // the clock.
  EXPECT_GE(std::stoll(stamp), signin::now_ms() - 60'000);
}

TEST_F(SigninCli, SignoutWithoutARecordSendsNothingButStillStamps) {
  fs::create_directories(signin::signin_dir());
  // A stamp ahead of the clock must still grow and never fall back to the current time:
  // 99999999999999 becomes 100000000000000, one more.
  std::ofstream(stamp_file()) << "99999999999999\n";  // beyond the clock
  const ProgramRun result = run({"--tamvo-signout"});
  EXPECT_EQ(result.out, "shared sign-in: signed out (no record)\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(platform_.requests().empty());
  EXPECT_EQ(read_file(stamp_file()), "100000000000000\n");
}

TEST_F(SigninCli, SignoutFailuresGoToStandardErrorWithCodeTwo) {
  store(kRecord);
  // Another shell holds the device lock (a fresh lock file).
  fs::create_directories(signin::signin_dir());
  std::ofstream(signin::signin_dir() / "device.lock") << "1\n";
  ProgramRun result = run({"--tamvo-signout"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "shared sign-in: sign-out failed (busy)\n");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(has_record());
  // A failed sign-out leaves everything as it was: the record stays and no stamp is written.
  EXPECT_FALSE(fs::exists(stamp_file()));
  // Removed so that the second run cannot fail for being busy and gets as far as the missing
  // keyring.
  fs::remove(signin::signin_dir() / "device.lock");

  result =
      run({"--tamvo-signout"}, env_options("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"));
  EXPECT_EQ(result.err, "shared sign-in: sign-out failed (no-vault)\n");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(has_record());
  EXPECT_FALSE(fs::exists(stamp_file()));
  EXPECT_TRUE(platform_.requests().empty());
}

// The state query wins although the sign-out flag comes first, so nothing is removed, stamped or
// sent.
TEST_F(SigninCli, BothFlagsOnlyReportTheState) {
  store(kRecord);
  const ProgramRun result = run({"--tamvo-signout", "--tamvo-signin-state"});
  EXPECT_EQ(result.out, "shared sign-in: signed in\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(has_record());
  EXPECT_FALSE(fs::exists(stamp_file()));
  EXPECT_TRUE(platform_.requests().empty());
}

TEST_F(SigninCli, AFlagCountsOnlyAsAWholeArgumentAnywhere) {
  store(kRecord);
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> argv0;
    bool is_state_query;
  };
  // The flag counts behind another argument and even as argv[0]. An added value, other letter case
  // or a trailing space makes it an ordinary argument, and the program starts normally.
  const Case cases[] = {
      {{"https://app.tamvo.example/app/x", "--tamvo-signin-state"}, std::nullopt, true},
      {{}, "--tamvo-signin-state", true},  // the program path itself
      {{"--tamvo-signin-state=1"}, std::nullopt, false},
      {{"--TAMVO-SIGNIN-STATE"}, std::nullopt, false},
      {{"--tamvo-signin-state "}, std::nullopt, false},
      {{"--tamvo-signout=yes"}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // A row without arguments must set argv0, which is dereferenced here.
    SCOPED_TRACE(c.args.empty() ? *c.argv0 : c.args.back());
    testing::ProgramOptions options = argv0_options(c.argv0);
    // No display: the normal start gets as far as opening the window.
    options.env["DISPLAY"] = std::nullopt;
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    options.env["TAMVO_SHARED_SIGNIN"] = "0";
    const ProgramRun result = run(c.args, options);
    if (c.is_state_query) {
      EXPECT_EQ(result.out, "shared sign-in: signed in\n");
      EXPECT_EQ(result.exit_code, 0);
    } else {
      // With no display to open, the normal start ends at once with this message and code 101,
      // which shows that the argument was not taken as a flag.
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "error while running tamvo desktop shell: cannot open the display\n");
      EXPECT_EQ(result.exit_code, 101);
    }
  }
  // Covers the "--tamvo-signout=yes" row above all: it must not have signed anyone out.
  EXPECT_TRUE(has_record());
  EXPECT_TRUE(platform_.requests().empty());
}

}  // namespace
}  // namespace tq
