// Small `which` and `spd-say` programs in a folder of their own that becomes
// the whole PATH. Each start appends one line to a log: the program's name
// and its arguments, separated by U+001F. The fake `which` succeeds when its
// folder holds a program of the name it is asked about.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace tq::app::testing {

using Argv = std::vector<std::string>;

class FakeSpeechPrograms {
 public:
  FakeSpeechPrograms() {
    std::filesystem::create_directory(bin());
    write_program("which", "[ -x \"" + bin().string() + "/$1\" ]");
    write_program("spd-say", "exit 0");
    env_.set("PATH", bin().string());
  }

  std::filesystem::path bin() const { return folder_ / "bin"; }
  void remove_spd_say() const { std::filesystem::remove(bin() / "spd-say"); }
  void remove_which() const { std::filesystem::remove(bin() / "which"); }
  // spd-say present, but not an executable file: starting it fails.
  void break_spd_say() const { ::chmod((bin() / "spd-say").c_str(), 0644); }

  std::vector<Argv> starts() const {
    std::vector<Argv> runs;
    std::ifstream in(folder_ / "log");
    std::string line;
    while (std::getline(in, line)) {
      Argv argv;
      std::string part;
      std::istringstream fields(line);
      while (std::getline(fields, part, '\x1f')) argv.push_back(part);
      if (!line.empty() && line.back() == '\x1f') argv.emplace_back();
      runs.push_back(argv);
    }
    return runs;
  }

  // Detached starts log a little later: waits until `count` starts are in.
  std::vector<Argv> starts_once(std::size_t count) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto runs = starts();
    while (runs.size() < count && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      runs = starts();
    }
    return runs;
  }

 private:
  void write_program(const std::string& name, const std::string& then) const {
    const auto path = bin() / name;
    std::ofstream out(path);
    // One write per start, so lines of overlapping starts never mix.
    out << "#!/bin/sh\n"
        << "line=${0##*/}\n"
        << "for a do line=\"$line$(printf '\\037')$a\"; done\n"
        << "printf '%s\\n' \"$line\" >> '" << (folder_ / "log").string() << "'\n"
        << then << "\n";
    out.close();
    ::chmod(path.c_str(), 0755);
  }

  tq::testing::TempFolder folder_;
  tq::testing::ScopedEnv env_;
};

}  // namespace tq::app::testing
