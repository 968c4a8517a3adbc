#include "run/engine_options.h"

namespace drevik {

int max_thread_count() { return kThreadsPerCore * resolve_thread_count(0); }

RunOptions run_options_from(const EngineOptions& engine_options) {
  RunOptions options;
  options.seed = engine_options.seed;
  options.estimator = engine_options.library ? Estimator::expected : engine_options.estimator;
  if (engine_options.threads) {
    options.threads = *engine_options.threads;
    if (!options.seed) options.seed = 1;
  }
  return options;
}

}  // namespace drevik
