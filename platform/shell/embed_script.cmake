# cmake -DINPUT=file.js -DOUTPUT=file.cpp -DFUNCTION=name -P embed_script.cmake
# Writes a C++ source whose tq::shell::FUNCTION() returns the file's text.
file(READ ${INPUT} text)
string(FIND "${text}" ")tqjs\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <string_view>\nnamespace tq::shell {\nstd::string_view ${FUNCTION}() {\n  static constexpr std::string_view text = R\"tqjs(${text})tqjs\";\n  return text;\n}\n}  // namespace tq::shell\n")
