// One update piece decoded and appended: the native chunk path against
// coreutils `base64 -d` writing the same bytes to a file (a whole process,
// as a shell-out would be).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "src/update/update_actions.h"

extern char** environ;

namespace {

// The fixed seed gives the same text in every run. Whole groups of four characters need no
// padding: 65536 bytes give 21845 groups, or 87380 characters, which decode to 65535 bytes.
std::string random_base64(std::size_t bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(1);
  std::string text(bytes / 3 * 4, 'A');
  for (auto& c : text) c = kAlphabet[random() % 64];
  return text;
}

struct BenchFolder {
  BenchFolder() {
    // mkdtemp writes the unique name over the X's, so it needs this writable string; `path` then
    // keeps its own copy of the result.
    std::string pattern = (std::filesystem::temp_directory_path() / "tq-bench.XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~BenchFolder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

constexpr std::uint64_t kRestartBytes = 64u << 20;  // keep the file from growing without end

void NativeChunk(benchmark::State& state) {
  BenchFolder folder;
  tq::update::UpdateEnvironment env;
  // Captures `folder` by reference, which works because `folder` is declared first and so outlives
  // `env`.
  env.temp_dir = [&] { return folder.path; };
  tq::update::UpdateSlot slot;
  const std::string text = random_base64(static_cast<std::size_t>(state.range(0)));
  (void)tq::update::update_begin(slot, env, "bench.deb", 0);
  std::uint64_t received = 0;
  for (auto _ : state) {
    auto reply = tq::update::update_chunk(slot, env, text);
    if (!reply) {
      state.SkipWithError(reply.error().c_str());
      break;
    }
    received = reply->get<std::uint64_t>();
    if (received > kRestartBytes) {
      // Starting over happens off the clock, so the figures cover the chunks alone.
      state.PauseTiming();
      (void)tq::update::update_begin(slot, env, "bench.deb", 0);
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void CoreutilsBase64(benchmark::State& state) {
  BenchFolder folder;
  const auto input = folder.path / "piece.b64";
  const auto output = folder.path / "bench.deb";
  // The temporary stream is flushed and closed at the end of this statement, before a child opens
  // the file.
  std::ofstream(input) << random_base64(static_cast<std::size_t>(state.range(0)));
  char program[] = "/usr/bin/base64";
  char decode[] = "-d";
  char* argv[] = {program, decode, nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    // O_APPEND makes each run add to the file, as a chunk does, instead of overwriting it from the
    // start.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start base64");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Waiting puts the child's whole run inside the measured time and lets the size check below
    // see everything it wrote.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // At 1 MiB, 64 runs write 67108800 bytes, just under the limit of 67108864, so the 65th
    // triggers the truncation.
    if (std::filesystem::file_size(output) > kRestartBytes) {
      state.PauseTiming();
      std::filesystem::resize_file(output, 0);
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(NativeChunk)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(CoreutilsBase64)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
