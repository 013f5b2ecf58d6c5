#include "context/page_interface_script.h"

#include "platform/shell/page_interface.h"

namespace tq::context {

std::string_view page_interface_script() {
  return shell::page_interface_script();
}

}  // namespace tq::context
