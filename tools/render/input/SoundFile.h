#pragma once

#include <sndfile.h>

#include <memory>
#include <mutex>
#include <string>

// An open libsndfile handle that closes itself.
struct SoundFileCloser
{
    void operator() (SNDFILE* file) const { sf_close (file); }
};

using SoundFileHandle = std::unique_ptr<SNDFILE, SoundFileCloser>;

// libsndfile's last error for a handle (or for the last failed open, given nullptr),
// without the trailing full stop, to go inside a sentence.
std::string soundFileError (SNDFILE* file);

// libsndfile keeps the error of a failed open in one global: opens from several threads
// take turns under this lock, so that each reports its own error.
std::mutex& soundFileOpening();
