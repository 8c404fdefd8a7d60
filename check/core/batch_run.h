// The wizard without a display, for scripts and for support over ssh: the same steps, every
// question answered with its default, the log lines printed as they are written and the
// decisive result as the last line (or, with JSON, one object at the end).
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "check/core/line_config_step.h"
#include "check/core/start_options.h"
#include "check/core/update_only_run.h"
#include "platform/registry/registry.h"

namespace ratimo::check {

struct BatchOptions {
  StartOptions start;
  std::string adapter;  // test this interface alone; empty: every usable one
  std::string answersFile;  // the question catalogue's answers; empty: every question open
  std::string provider;  // step 4's provider by name; empty: the list's preselected one
  std::string user, password;  // the user's own data for step 4; empty: the test account
  bool json = false;
};

// 0 when the check passed, 1 when it did not, 2 when the answers file or step 4's choices
// cannot be used. (The update-only run is a program of its own: it needs the HTTP client.)
// `storeRates`: where step 3 keeps the line's rates. `update`: what an update the access test
// finds asks of the user (none: the update information only chooses the next steps).
int RunBatch(const BatchOptions& options, Registry& registry, std::FILE* out, const LineConfigStore& storeRates,
             const std::function<UpdateOnlyHost(IUpdateFetcher&)>& update = {});

}  // namespace ratimo::check
