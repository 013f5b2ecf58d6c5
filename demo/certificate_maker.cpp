#include "demo/certificate_maker.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fmt/format.h>

namespace tq::demo {
namespace {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using NamesPtr = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES_free>>;

constexpr long kValidSeconds = 30L * 24 * 60 * 60;
// A little back-dating keeps a clock that lags by a few minutes from refusing it.
constexpr long kBackdateSeconds = 60L * 60;

std::unexpected<std::string> failure(const char* what) {
  return std::unexpected(fmt::format("certificate maker: {} failed", what));
}

bool valid_dns_name(const std::string& name) {
  if (name.empty() || name.size() > 253) return false;
  for (unsigned char c : name) {
    if (c == 0 || c == ',' || c <= ' ' || c >= 0x7f) return false;
  }
  return true;
}

KeyPtr make_key() {
  return KeyPtr(EVP_EC_gen("P-256"));
}

bool set_random_serial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  bytes[0] &= 0x7f;  // serials are positive
  std::unique_ptr<BIGNUM, Deleter<BN_free>> bn(BN_bin2bn(bytes, sizeof bytes, nullptr));
  return bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert)) != nullptr;
}

bool set_common_name(X509* cert, const std::string& common_name) {
  X509_NAME* name = X509_get_subject_name(cert);
  return X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>(common_name.c_str()), -1,
                                    -1, 0) == 1;
}

bool add_conf_extension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  ExtPtr ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// The names are added as values, never through a configuration string, so
// that no character of a name can add another entry.
bool add_subject_alt_names(X509* cert, std::span<const std::string> dns_names) {
  NamesPtr names(sk_GENERAL_NAME_new_null());
  if (!names) return false;
  for (const auto& dns : dns_names) {
    GENERAL_NAME* gn = GENERAL_NAME_new();
    ASN1_IA5STRING* text = ASN1_IA5STRING_new();
    if (gn == nullptr || text == nullptr ||
        ASN1_STRING_set(text, dns.data(), static_cast<int>(dns.size())) != 1) {
      GENERAL_NAME_free(gn);
      ASN1_IA5STRING_free(text);
      return false;
    }
    GENERAL_NAME_set0_value(gn, GEN_DNS, text);
    if (sk_GENERAL_NAME_push(names.get(), gn) == 0) {
      GENERAL_NAME_free(gn);
      return false;
    }
  }
  GENERAL_NAME* ip = GENERAL_NAME_new();
  ASN1_OCTET_STRING* address = ASN1_OCTET_STRING_new();
  const unsigned char loopback[4] = {127, 0, 0, 1};
  if (ip == nullptr || address == nullptr || ASN1_OCTET_STRING_set(address, loopback, 4) != 1) {
    GENERAL_NAME_free(ip);
    ASN1_OCTET_STRING_free(address);
    return false;
  }
  GENERAL_NAME_set0_value(ip, GEN_IPADD, address);
  if (sk_GENERAL_NAME_push(names.get(), ip) == 0) {
    GENERAL_NAME_free(ip);
    return false;
  }
  return X509_add1_ext_i2d(cert, NID_subject_alt_name, names.get(), 0, X509V3_ADD_DEFAULT) == 1;
}

CertPtr new_certificate(EVP_PKEY* key, const std::string& common_name) {
  CertPtr cert(X509_new());
  if (!cert || X509_set_version(cert.get(), 2) != 1 || !set_random_serial(cert.get()) ||
      X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kBackdateSeconds) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds) == nullptr ||
      X509_set_pubkey(cert.get(), key) != 1 || !set_common_name(cert.get(), common_name)) {
    return nullptr;
  }
  return cert;
}

std::expected<std::string, std::string> bio_text(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  if (size <= 0 || data == nullptr) return failure("PEM output");
  return std::string(data, static_cast<std::size_t>(size));
}

std::expected<std::string, std::string> certificate_pem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return failure("PEM output");
  return bio_text(bio.get());
}

std::expected<std::string, std::string> key_pem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return failure("PEM output");
  return bio_text(bio.get());
}

}  // namespace

std::expected<Certificates, std::string> make_certificates(std::span<const std::string> dns_names) {
  if (dns_names.empty()) return std::unexpected("certificate maker: no DNS names given");
  for (const auto& name : dns_names) {
    if (!valid_dns_name(name))
      return std::unexpected("certificate maker: a DNS name is empty or holds a bad character");
  }

  KeyPtr ca_key = make_key();
  KeyPtr leaf_key = make_key();
  if (!ca_key || !leaf_key) return failure("key generation");

  CertPtr ca = new_certificate(ca_key.get(), "Tamvo demo CA (throwaway)");
  if (!ca) return failure("CA set-up");
  if (X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) != 1)
    return failure("CA issuer");
  X509V3_CTX ca_ctx;
  X509V3_set_ctx_nodb(&ca_ctx);
  X509V3_set_ctx(&ca_ctx, ca.get(), ca.get(), nullptr, nullptr, 0);
  if (!add_conf_extension(ca.get(), &ca_ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
      !add_conf_extension(ca.get(), &ca_ctx, NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !add_conf_extension(ca.get(), &ca_ctx, NID_subject_key_identifier, "hash")) {
    return failure("CA extensions");
  }
  if (X509_sign(ca.get(), ca_key.get(), EVP_sha256()) == 0) return failure("CA signature");

  CertPtr leaf = new_certificate(leaf_key.get(), dns_names.front());
  if (!leaf) return failure("leaf set-up");
  if (X509_set_issuer_name(leaf.get(), X509_get_subject_name(ca.get())) != 1)
    return failure("leaf issuer");
  X509V3_CTX leaf_ctx;
  X509V3_set_ctx_nodb(&leaf_ctx);
  X509V3_set_ctx(&leaf_ctx, ca.get(), leaf.get(), nullptr, nullptr, 0);
  if (!add_conf_extension(leaf.get(), &leaf_ctx, NID_basic_constraints, "critical,CA:FALSE") ||
      !add_conf_extension(leaf.get(), &leaf_ctx, NID_key_usage,
                          "critical,digitalSignature,keyEncipherment") ||
      !add_conf_extension(leaf.get(), &leaf_ctx, NID_ext_key_usage, "serverAuth") ||
      !add_conf_extension(leaf.get(), &leaf_ctx, NID_subject_key_identifier, "hash") ||
      !add_conf_extension(leaf.get(), &leaf_ctx, NID_authority_key_identifier, "keyid:always") ||
      !add_subject_alt_names(leaf.get(), dns_names)) {
    return failure("leaf extensions");
  }
  if (X509_sign(leaf.get(), ca_key.get(), EVP_sha256()) == 0) return failure("leaf signature");

  Certificates out;
  auto ca_text = certificate_pem(ca.get());
  if (!ca_text) return std::unexpected(ca_text.error());
  auto leaf_text = certificate_pem(leaf.get());
  if (!leaf_text) return std::unexpected(leaf_text.error());
  auto key_text = key_pem(leaf_key.get());
  if (!key_text) return std::unexpected(key_text.error());
  out.ca_pem = std::move(*ca_text);
  out.leaf_pem = std::move(*leaf_text);
  out.leaf_key_pem = std::move(*key_text);
  return out;
}

std::expected<void, std::string> write_pem_file(const std::filesystem::path& path,
                                                const std::string& pem, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                  static_cast<mode_t>(mode));
  if (fd < 0)
    return std::unexpected(fmt::format("cannot write {}: {}", path.string(), std::strerror(errno)));
  // open() leaves the mode of an existing file alone; a key file must never stay readable.
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  std::size_t done = 0;
  while (ok && done < pem.size()) {
    ssize_t n = ::write(fd, pem.data() + done, pem.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok)
    return std::unexpected(fmt::format("cannot write {}: {}", path.string(), std::strerror(saved)));
  return {};
}

std::expected<void, std::string> write_certificates(const Certificates& certificates,
                                                    const std::filesystem::path& folder) {
  if (auto r = write_pem_file(folder / kCaFileName, certificates.ca_pem, 0644); !r) return r;
  if (auto r = write_pem_file(folder / kLeafFileName, certificates.leaf_pem, 0644); !r) return r;
  return write_pem_file(folder / kLeafKeyFileName, certificates.leaf_key_pem, 0600);
}

}  // namespace tq::demo
