/*
 * Draws one percentage bar on stderr and lets other lines be printed above it. A mutex guards the
 * counters, and printLine also holds the shared stderr writing lock, so its clear, print and
 * redraw steps are not split by other stderr output. shownPercent stays -1 until the first draw,
 * which tells printLine and the destructor whether a bar is on screen.
 */
#include "ProgressBar.h"

#include "FileName.h"
#include "QuietStandardError.h"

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

void ProgressBar::add (std::int64_t moreDone)
{
    const std::lock_guard<std::mutex> guard (lock);
    done += moreDone;

    // Redraws only when the whole percent changes: with total 3000, adds that keep done between
    // 1500 and 1529 all give 50 and draw nothing.
    if (visible && static_cast<int> (done * 100 / total) != shownPercent)
        draw();
}

void ProgressBar::printLine (const std::string& line)
{
    const std::lock_guard<std::mutex> guard (lock);
    const std::lock_guard<std::mutex> writing (QuietStandardError::writingLock());

    if (visible && shownPercent >= 0)
        std::fputs ("\r\033[K", stderr);

    std::fputs ((FileName::shown (line) + "\n").c_str(), stderr);

    if (visible && shownPercent >= 0)
        draw();

    std::fflush (stderr);
}

void ProgressBar::draw()
{
    const auto percent = static_cast<int> (done * 100 / total);
    shownPercent = percent;
    const auto filled = percent * barWidth / 100;
    char bar[barWidth + 1] = {};

    for (int i = 0; i < barWidth; ++i)
        bar[i] = i < filled ? '#' : '.';

    std::fprintf (stderr, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush (stderr);
}
