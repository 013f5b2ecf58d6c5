/*
 * Runs the context build on a separate thread and waits for it, so the caller sees an ordinary
 * blocking call. A job on the caller's stack carries the assets in and the result out.
 */
#include "src/main/context_thread.h"

#include <pthread.h>

#include <optional>

#include "src/main/fatal.h"

namespace tq::app {
namespace {

struct ContextJob {
  shell::EmbeddedAssets assets;
  // Empty until the thread has stored an outcome.
  std::optional<std::expected<shell::AppContext, context::ContextError>> result;
};

void* run_context_job(void* argument) {
  auto* job = static_cast<ContextJob*>(argument);
  job->result = context::build_context_on_thread(std::move(job->assets));
  return nullptr;
}

}  // namespace

std::expected<shell::AppContext, context::ContextError> build_context_on_big_stack(
    shell::EmbeddedAssets assets) {
  ContextJob job{std::move(assets), std::nullopt};
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = pthread_attr_init(&attributes) == 0;
  started =
      started && pthread_attr_setstacksize(&attributes, context::kContextThreadStackBytes) == 0;
  started = started && pthread_create(&thread, &attributes, run_context_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) fatal("unable to create thread with 8MiB stack");
  pthread_setname_np(thread, "tamvo-context");
  // The join must come before the result is read and before job leaves scope, since the thread
  // writes through a pointer to it.
  pthread_join(thread, nullptr);
  if (!job.result)
    return std::unexpected(context::ContextError{"the context thread gave no result"});
  return std::move(*job.result);
}

}  // namespace tq::app
