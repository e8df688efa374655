#pragma once

#include <mutex>

// Sends what the process writes to stderr to /dev/null while it lives. Decoders under
// libsndfile print notes of their own (libmpg123 on opening an MP3 cut short of its Xing
// header's size), which the renderer says once in its own words instead. Code printing
// lines of its own holds writingLock(), so that none of them is lost meanwhile.
class QuietStandardError
{
public:
    QuietStandardError();
    ~QuietStandardError();

    QuietStandardError (const QuietStandardError&) = delete;
    QuietStandardError& operator= (const QuietStandardError&) = delete;

    static std::mutex& writingLock();

private:
    std::lock_guard<std::mutex> guard;
    int saved = -1;
};
