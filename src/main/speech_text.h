// What tts_speak hands to spd-say: the speech rate argument, the language
// argument and the text cut to its spoken length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::app {

inline constexpr std::size_t kMaxSpokenCharacters = 400;

// The first kMaxSpokenCharacters Unicode scalar values of valid UTF-8 text.
std::string_view cut_spoken_text(std::string_view utf8);

// spd-say's rate, -100..100, from a rate factor (1.0 normal): the factor
// clamped to 0.1..2.0, (factor - 1) x 100 rounded half away from zero.
int spd_say_rate(float factor);

// A JSON number as the 32-bit float the rate is taken as; a value beyond
// the float range becomes an infinity of its sign.
float rate_factor(double number);

// The language part spd-say takes: `lang` up to its first "-" or "_".
std::string_view language_part(std::string_view lang);

// "-r" R, then "-l" and the language part when a language is given, "--",
// and the text as one argument.
std::vector<std::string> spd_say_speak_arguments(std::string_view cut_text,
                                                 std::optional<std::string_view> lang, float rate);

}  // namespace tq::app
