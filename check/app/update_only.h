// The update-only run as a program: on the desktop with the update hint, the download's
// progress and notes in message boxes; with --batch (or without a display) in lines on the
// terminal, the hint answered yes.
#pragma once

namespace ratimo::check {

int RunUpdateOnlyProgram(int argc, char** argv, int kind, bool windows);

}  // namespace ratimo::check
