#pragma once

#include <cstdint>

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class ProgressBar
{
public:
    explicit ProgressBar (std::int64_t total);
    ~ProgressBar();

    void update (std::int64_t done);

private:
    std::int64_t total;
    bool visible;
    int shownPercent = -1;
};
