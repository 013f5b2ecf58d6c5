#include "context/page_interface_script.h"

namespace tq::context {

std::string_view page_interface_script() {
  return "/* page interface script: embedded with the command channel */\n";
}

}  // namespace tq::context
