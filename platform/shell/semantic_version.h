// Semantic versions (semver.org 2.0.0): "MAJOR.MINOR.PATCH[-PRE][+BUILD]".
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tq::shell {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty: none
  std::string build_metadata;  // empty: none

  // Equal when all five parts are equal (build metadata included, unlike
  // semver precedence, so a parse round-trips exactly).
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

enum class VersionError {
  Malformed,  // not three numeric parts with optional pre-release and build
  Overflow,   // a numeric part beyond 64 bits
};

std::expected<SemanticVersion, VersionError> parse_semantic_version(std::string_view text);

}  // namespace tq::shell
