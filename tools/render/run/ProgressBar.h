#pragma once

#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>

// One progress bar on stderr for a whole run, drawn only when stderr is a terminal.
// Any thread may add work done or print a line: the bar is taken off its line first, so
// that nothing runs into it on either stream, and drawn again below. It is cleared at
// the end, leaving only the lines printed.
class ProgressBar
{
public:
    explicit ProgressBar (std::int64_t total);
    ~ProgressBar();

    void add (std::int64_t moreDone);

    // Prints a whole line on `stream` (stderr, or the report's stream), keeping the bar below it.
    void printLine (const std::string& line, std::ostream& stream = std::cerr);

private:
    void draw();
    void clear();

    std::mutex lock;
    std::int64_t total;
    std::int64_t done = 0;
    bool visible;
    int shownPercent = -1;
};
