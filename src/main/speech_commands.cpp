/*
 * Speaks text through an external program found by name. tts_available probes once and then
 * answers from the cache, while tts_stop and tts_speak probe on each call and so notice a program
 * installed or removed later. tts_speak checks its arguments, cuts the text, cancels running
 * speech and only then starts the new process, which it leaves running.
 */
#include "src/main/speech_commands.h"

#include "platform/os/process.h"
#include "platform/shell/args.h"
#include "platform/text/utf.h"
#include "src/main/speech_text.h"

namespace tq::app {
namespace {

// Filled by the first tts_available and never refreshed. Only the thread
// that delivers page calls touches it, so it has no lock.
struct TtsAvailable {
  // Tells "not probed yet" from "probed and absent", which the other flag alone cannot express.
  bool computed = false;
  bool available = false;
};
TtsAvailable tts_available_cache;

// The cancel of tts_stop and of tts_speak; its outcome does not matter.
void cancel_speech(const std::string& backend) {
  (void)os::run_and_wait({.program = backend, .args = {"-C"}});
}

}  // namespace

std::optional<std::string> find_tts_backend() {
  const auto probe = os::run_and_wait({.program = "which",
                                       .args = {std::string(kSpeechProgram)},
                                       .input = os::Stream::Inherit,
                                       .output = os::Stream::Discard,
                                       .error = os::Stream::Discard});
  // Only the exit code counts, so the path that `which` prints is discarded.
  if (!probe || !probe->success()) return std::nullopt;
  return std::string(kSpeechProgram);
}

void tts_available(shell::CommandRequest& request) {
  if (!tts_available_cache.computed) {
    tts_available_cache.available = find_tts_backend().has_value();
    tts_available_cache.computed = true;
  }
  request.reply(tts_available_cache.available);
}

void tts_stop(shell::CommandRequest& request) {
  if (const auto backend = find_tts_backend()) cancel_speech(*backend);
  request.reply(nullptr);
}

void tts_speak(shell::CommandRequest& request) {
  auto text = shell::required_string(request, "text");
  if (!text) return request.reject(text.error());
  auto lang = shell::optional_string(request, "lang");
  if (!lang) return request.reject(lang.error());
  auto rate = shell::optional_f64(request, "rate");
  if (!rate) return request.reject(rate.error());
  // Without a rate the factor 1.0 becomes 0 on spd-say's scale: (1.0 - 1) x 100.
  const float factor = rate->has_value() ? rate_factor(**rate) : 1.0F;

  const auto backend = find_tts_backend();
  if (!backend) return request.reject(std::string(kNoTtsBackend));
  const std::string_view cut = cut_spoken_text(*text);
  // Tests the cut text, so 400 spaces followed by a word count as blank. Returning before the
  // cancel leaves running speech alone.
  if (text::trim_unicode_whitespace(cut).empty()) return request.reply(nullptr);

  cancel_speech(*backend);
  std::optional<std::string_view> language;
  // This view points into lang, which must live until the arguments are built.
  if (*lang) language = **lang;
  const auto started = os::start_detached({.program = *backend,
                                           .args = spd_say_speak_arguments(cut, language, factor),
                                           .input = os::Stream::Inherit,
                                           .output = os::Stream::Discard,
                                           .error = os::Stream::Discard});
  // Earlier speech has already been cancelled when the start fails.
  if (!started) return request.reject(started.error().message);
  request.reply(nullptr);
}

}  // namespace tq::app
