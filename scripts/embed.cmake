# tq_embed_text(OUTPUT_CPP CONSTANT_NAME INPUT_FILE)
# Writes a C++ source that defines `const std::string_view tq::app::CONSTANT_NAME`
# holding the exact bytes of INPUT_FILE. Every byte is written as a hex
# escape, so no content (quotes, raw-string delimiters, non-ASCII text) can
# change the literal's value.
function(tq_embed_text output_cpp constant_name input_file)
  file(READ "${input_file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  # One string literal per 16 bytes keeps the generated lines short.
  string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 16 sixteen_bytes)
  string(REGEX REPLACE "(${sixteen_bytes})" "\\1\"\n    \"" escaped "${escaped}")
  set(content "// Generated from ${input_file}; do not edit.
#include \"scripts/embedded_scripts.h\"

namespace tq::app {
namespace {
constexpr char kText[] =
    \"${escaped}\";
static_assert(sizeof(kText) == ${byte_count} + 1);
}  // namespace

constinit const std::string_view ${constant_name}{kText, sizeof(kText) - 1};
}  // namespace tq::app
")
  # Written only when it changed, so an unchanged text rebuilds nothing.
  file(CONFIGURE OUTPUT "${output_cpp}" CONTENT "${content}" @ONLY)
endfunction()
