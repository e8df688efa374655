#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace
{
constexpr int barWidth = 40;
}

ProgressBar::ProgressBar (std::int64_t totalWork)
    : total (totalWork),
      visible (totalWork > 0 && isatty (STDERR_FILENO) != 0)
{
}

ProgressBar::~ProgressBar()
{
    if (visible && shownPercent >= 0)
        std::fputs ("\n", stderr);
}

void ProgressBar::update (std::int64_t done)
{
    if (! visible)
        return;

    const auto percent = static_cast<int> (done * 100 / total);

    if (percent == shownPercent)
        return;

    shownPercent = percent;
    const auto filled = percent * barWidth / 100;
    char bar[barWidth + 1] = {};

    for (int i = 0; i < barWidth; ++i)
        bar[i] = i < filled ? '#' : '.';

    std::fprintf (stderr, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush (stderr);
}
