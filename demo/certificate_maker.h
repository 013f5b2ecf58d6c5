// Throwaway TLS certificates for the demo platform and for tests: a fresh CA
// and one server leaf signed by it, both valid for a short while from now.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace tq::demo {

// PEM texts. The CA's private key is dropped once the leaf is signed, so
// nothing else can ever be signed by this CA.
struct Certificates {
  std::string ca_pem;
  std::string leaf_pem;
  std::string leaf_key_pem;
};

// Makes a CA and a leaf whose subject alternative names are `dns_names`
// (each one DNS name, no wildcard check) plus the IP address 127.0.0.1.
// The leaf is for TLS servers only (serverAuth). Names holding a NUL, a
// comma or white space are refused, as are an empty list and empty names.
std::expected<Certificates, std::string> make_certificates(std::span<const std::string> dns_names);

// File names inside the folder given to write_certificates.
inline constexpr char kCaFileName[] = "ca.pem";
inline constexpr char kLeafFileName[] = "leaf.pem";
inline constexpr char kLeafKeyFileName[] = "leaf-key.pem";

// Writes ca.pem and leaf.pem (0644) and leaf-key.pem (0600) into an existing
// folder, replacing files of those names.
std::expected<void, std::string> write_certificates(const Certificates& certificates,
                                                    const std::filesystem::path& folder);

// Writes one PEM text to `path` with the given mode (created or replaced;
// the mode is applied also when the file existed).
std::expected<void, std::string> write_pem_file(const std::filesystem::path& path,
                                                const std::string& pem, unsigned mode);

}  // namespace tq::demo
