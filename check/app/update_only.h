// The update-only run as a program: on the desktop with the update hint, the download's
// progress and notes in message boxes; with --batch (or without a display) in lines on the
// terminal, the hint answered yes.
#pragma once
#include <string>

#include "check/core/update_only_run.h"

namespace ratimo::check {

int RunUpdateOnlyProgram(int argc, char** argv, int kind, bool windows);

// An update on the terminal: the hint answered yes, notes and the opened program as lines; the
// download's last progress line kept in `lastProgress`.
UpdateOnlyHost TerminalHost(IUpdateFetcher& fetcher, std::string& lastProgress);

}  // namespace ratimo::check
