#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// One progress bar on stderr for a whole run, drawn only when stderr is a terminal.
// Any thread may add work done or print a line above it.
class ProgressBar
{
public:
    explicit ProgressBar (std::int64_t total);
    ~ProgressBar();

    void add (std::int64_t moreDone);

    // Prints a whole line on stderr, keeping the bar below it.
    void printLine (const std::string& line);

private:
    void draw();

    std::mutex lock;
    std::int64_t total;
    std::int64_t done = 0;
    bool visible;
    int shownPercent = -1;
};
