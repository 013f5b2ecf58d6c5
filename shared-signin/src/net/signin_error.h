// The failure of an operation on the shared record, as one word. The word is
// all that pages, log lines and the command line ever see of it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tq::signin {

struct SigninError {
  enum class Kind {
    Busy,     // "busy": the device lock could not be taken
    Refused,  // "refused": the platform refused a call
    NoVault,  // "no-vault": the credential store failed, or a new record broke the rules
    Other,    // one fixed word chosen by the operation that failed
  };

  Kind kind = Kind::Other;
  std::string other_word;  // the word of Other; empty for the rest

  static SigninError busy() { return {Kind::Busy, {}}; }
  static SigninError refused() { return {Kind::Refused, {}}; }
  static SigninError no_vault() { return {Kind::NoVault, {}}; }
  static SigninError other(std::string word) { return {Kind::Other, std::move(word)}; }

  std::string_view word() const {
    switch (kind) {
      case Kind::Busy:
        return "busy";
      case Kind::Refused:
        return "refused";
      case Kind::NoVault:
        return "no-vault";
      case Kind::Other:
        break;
    }
    return other_word;
  }

  friend bool operator==(const SigninError&, const SigninError&) = default;
};

}  // namespace tq::signin
