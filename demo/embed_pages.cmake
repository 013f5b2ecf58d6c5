# Writes a C++ source that holds the given files' bytes.
#   cmake -DOUTPUT=<file.cpp> -DINPUTS=<dir> -DNAMES=<a,b,...> -P embed_pages.cmake
string(REPLACE "," ";" NAMES "${NAMES}")
set(entries "")
set(arrays "")
set(index 0)
foreach(name IN LISTS NAMES)
  file(READ "${INPUTS}/${name}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {\"${name}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from demo/pages at build time; do not edit.
#include \"demo/embedded_pages.h\"

namespace tq::demo {
namespace {
${arrays}
const EmbeddedPage kPages[] = {
${entries}};
}  // namespace

std::span<const EmbeddedPage> embedded_pages() { return kPages; }

}  // namespace tq::demo
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
