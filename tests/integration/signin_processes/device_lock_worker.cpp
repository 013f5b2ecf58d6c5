// One contender for the device lock, run as its own process by the tests:
//   device_lock_worker DIR ROUNDS HOLD_MICROSECONDS
// Each round takes the lock, checks that nobody else is inside (a marker file
// made with O_EXCL), advances the sign-out stamp the way sign-out does and
// prints the stamp it wrote, then releases the lock. Prints "overlaps N" and
// "timeouts N" at the end.

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/shared_record.h"
#include "shared-signin/src/signed_out_stamp.h"

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  const std::filesystem::path dir = argv[1];
  const int rounds = std::stoi(argv[2]);
  const auto hold = std::chrono::microseconds(std::stoi(argv[3]));
  const std::string marker = (dir / "inside").string();
  int overlaps = 0;
  int timeouts = 0;
  for (int round = 0; round < rounds; ++round) {
    auto lock = tq::signin::acquire_device_lock(dir, std::chrono::seconds(30));
    if (!lock) {
      ++timeouts;
      continue;
    }
    const int fd = ::open(marker.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd < 0) ++overlaps;
    const std::int64_t stamp =
        std::max(tq::signin::now_ms(), tq::signin::read_signed_out_at(dir) + 1);
    tq::signin::write_signed_out_at(dir, stamp);
    fmt::print("stamp {}\n", stamp);
    std::this_thread::sleep_for(hold);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(marker.c_str());
    }
    tq::signin::release_device_lock(*lock);
  }
  fmt::print("overlaps {}\ntimeouts {}\n", overlaps, timeouts);
  return 0;
}
