#include "platform/http/request_header.h"

#include <algorithm>

namespace tq::http {

namespace {

bool is_token_byte(unsigned char byte) {
  if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
    return true;
  }
  constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";
  return kTokenSymbols.find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

bool is_header_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return is_token_byte(static_cast<unsigned char>(c));
  });
}

bool is_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 32 && byte != '\t') || byte == 127;
  });
}

}  // namespace tq::http
