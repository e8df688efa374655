#pragma once

#include <sys/types.h>

// Every temporary file the renderer makes, listed where a signal handler can reach them:
// a run ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE removes them all and then dies of the
// signal as it would have anyway (a shell reports 128 + its number, and a shell loop that
// Ctrl-C interrupts stops). A signal the program was started with ignored (nohup, a
// background job) stays ignored.
namespace TemporaryFiles
{
// Creates `name` (O_EXCL) in `folder`, a descriptor that stays open until forget(), and
// lists it. Returns the file's descriptor and sets `entry`, or returns -1 with errno set.
int create (int folder, const char* name, mode_t mode, int& entry);

// Takes a file off the list once it was moved into place or removed.
void forget (int entry);
} // namespace TemporaryFiles
