// The folder where the running demo platform tells the demo shell how to
// reach it: $XDG_RUNTIME_DIR/tamvo-demo (0700) unless another is given.
// It holds the ports as decimal text with a line feed, the CA and the leaf
// certificate (never a private key).
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "demo/certificate_maker.h"

namespace tq::demo {

inline constexpr char kStateFolderName[] = "tamvo-demo";
inline constexpr char kHttpsPortFile[] = "https-port";
inline constexpr char kProxyPortFile[] = "proxy-port";
inline constexpr char kControlPortFile[] = "control-port";

// $XDG_RUNTIME_DIR/tamvo-demo; an error when XDG_RUNTIME_DIR is unset or not absolute.
std::expected<std::filesystem::path, std::string> default_state_folder();

// Creates the folder (not its parents) with mode 0700, or takes an existing
// one that is a real folder (not a link) owned by this user and sets it to 0700.
std::expected<void, std::string> prepare_private_folder(const std::filesystem::path& folder);

struct StateFiles {
  int https_port = 0;
  std::optional<int> proxy_port;  // none removes a proxy-port file left from another run
  int control_port = 0;
  std::string ca_pem;
  std::string leaf_pem;
};

// Writes every file through a temporary name and a rename, so that a reader
// sees either the old file or the whole new one.
std::expected<void, std::string> write_state_files(const std::filesystem::path& folder,
                                                   const StateFiles& files);

}  // namespace tq::demo
