// The boot language: the interface language the installer recorded, read
// with the `reg` program as on Windows. On a system without `reg` it is the
// empty text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/app_context.h"

namespace tq::app {

// Runs `reg` with `args` and gives its standard output, or nullopt when it
// could not be started or waited for. Its exit code is not looked at.
using RegProgram = std::function<std::optional<std::string>(const std::vector<std::string>& args)>;

// The `reg` found on PATH, standard input closed, both output streams captured.
std::optional<std::string> run_reg(const std::vector<std::string>& args);

// The number at the end of `reg`'s output: its last token separated by
// Unicode white space, as unsigned 32-bit decimal with an optional "+".
// Invalid UTF-8 counts as U+FFFD.
std::optional<std::uint32_t> last_token_number(std::string_view output);

// "fa", "en" or "ar" by the primary language id (low 10 bits); any other the
// empty text.
std::string_view boot_language_of(std::uint32_t language_id);

// Asks for "HKCU\Software\<candidate>\<product>" value "Installer Language",
// for the publisher (when set) and then the second "."-separated part of
// `identifier`. The first candidate whose output ends in a number decides.
std::string read_boot_language(std::string_view product,
                               const std::optional<std::string>& publisher,
                               std::string_view identifier, const RegProgram& reg = run_reg);

// The same from the application's configuration, which sets no publisher.
std::string read_boot_language(const shell::Configuration& config, const RegProgram& reg = run_reg);

}  // namespace tq::app
