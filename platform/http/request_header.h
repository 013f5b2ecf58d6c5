// One header of an outgoing request and the rule for what may be sent.
#pragma once

#include <string>
#include <string_view>

namespace tq::http {

struct RequestHeader {
  std::string name;
  std::string value;
  // A sensitive value (credentials) never appears in a diagnostic.
  bool sensitive = false;
};

// A header name is a non-empty HTTP token.
bool is_header_name(std::string_view name);

// A value may hold any byte except the controls: bytes below 32 other than
// tab, and 127. Bytes from 128 up are sent as they are.
bool is_header_value(std::string_view value);

}  // namespace tq::http
