// The failure of one call to the platform's sign-in endpoints.
#pragma once

namespace tq::signin {

enum class NetError {
  Refused,      // the platform answered 401 or 403
  Unavailable,  // not sent, no reply head in time, or any other status outside 2xx
  BadReply,     // a 2xx reply whose body was not read in time, is not JSON or lacks a member
};

}  // namespace tq::signin
