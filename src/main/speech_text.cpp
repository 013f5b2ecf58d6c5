/*
 * Prepares text, language and rate for spd-say's command line. A rate passes through rate_factor
 * to a float and through spd_say_rate to an integer, and spd_say_speak_arguments joins it with the
 * language part and the text.
 */
#include "src/main/speech_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tq::app {

std::string_view cut_spoken_text(std::string_view utf8) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // A scalar value starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      // Cuts at the first byte of character 401, so a multi-byte character is not split.
      if (characters == kMaxSpokenCharacters) return utf8.substr(0, i);
      ++characters;
    }
  }
  return utf8;
}

float rate_factor(double number) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Converting a double beyond the float range is undefined behaviour.
  if (number > kMax) return std::numeric_limits<float>::infinity();
  if (number < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(number);
}

int spd_say_rate(float factor) {
  // Clamping first brings an infinity into range before the conversion to int.
  const float clamped = std::clamp(factor, 0.1F, 2.0F);
  // A factor of 1.5 gives 50, 0.1 gives -90 and 2.0 gives 100.
  const int rate = static_cast<int>(std::round((clamped - 1.0F) * 100.0F));
  return std::clamp(rate, -100, 100);
}

std::string_view language_part(std::string_view lang) {
  // Without a separator the search gives npos and the whole text is kept: "de-AT" gives "de", and
  // "de" stays "de".
  return lang.substr(0, lang.find_first_of("-_"));
}

std::vector<std::string> spd_say_speak_arguments(std::string_view cut_text,
                                                 std::optional<std::string_view> lang, float rate) {
  std::vector<std::string> args = {"-r", std::to_string(spd_say_rate(rate))};
  if (lang) {
    args.emplace_back("-l");
    args.emplace_back(language_part(*lang));
  }
  // Ends the options, so a text such as "-C" is spoken and not read as an option.
  args.emplace_back("--");
  args.emplace_back(cut_text);
  return args;
}

}  // namespace tq::app
