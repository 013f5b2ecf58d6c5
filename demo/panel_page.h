// The pages the demo platform serves: the Tessolin panel at "/app/tessolin"
// with its script and the platform's launcher page at "/" (from demo/pages,
// embedded at build time), and pages that tests put up at run time, such as
// scenario pages that call the shell's commands.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tq::demo {

inline constexpr char kPanelPath[] = "/app/tessolin";

struct ServedPage {
  std::string content_type;
  std::string body;
};

// The embedded page for a request path, if there is one.
std::optional<ServedPage> embedded_page_for(std::string_view path);

// Pages by request path (no query). A page put up at run time wins over an
// embedded one of the same path. Thread-safe.
class PageTable {
 public:
  void put(std::string path, ServedPage page);
  std::optional<ServedPage> find(std::string_view path) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ServedPage, std::less<>> pages_;
};

// "text/html; charset=utf-8" and the like from a file name's extension;
// "application/octet-stream" when it is not known.
std::string content_type_for(std::string_view file_name);

}  // namespace tq::demo
