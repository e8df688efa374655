/*
 * Draws one shared progress bar on stderr under a mutex. shownPercent is -1 whenever the bar is
 * off screen, which tells clear and printLine whether there is a bar to erase or redraw.
 */
#include "run/ProgressBar.h"

#include "files/FileName.h"
#include "input/QuietStandardError.h"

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
    clear();
}

void ProgressBar::add (std::int64_t moreDone)
{
    const std::lock_guard<std::mutex> guard (lock);
    done += moreDone;

    // visible is false for a zero total, so this division is never reached then. Redrawing only on
    // a new whole percent means a total of 1000 draws once per 10 done.
    if (visible && static_cast<int> (done * 100 / total) != shownPercent)
        draw();
}

void ProgressBar::printLine (const std::string& line, std::ostream& stream)
{
    const std::lock_guard<std::mutex> guard (lock);
    // The bar's lock is always taken before the shared stderr lock.
    const std::lock_guard<std::mutex> writing (QuietStandardError::writingLock());
    const auto barShown = visible && shownPercent >= 0;

    clear();
    stream << FileName::shown (line) << "\n"
           << std::flush;

    if (barShown)
        draw();
}

// Takes the bar off its line and leaves the cursor at the line's start.
void ProgressBar::clear()
{
    if (visible && shownPercent >= 0)
    {
        std::fputs ("\r\033[K", stderr);
        std::fflush (stderr);
        shownPercent = -1;
    }
}

void ProgressBar::draw()
{
    const auto percent = static_cast<int> (done * 100 / total);
    shownPercent = percent;
    // For example, 37% fills 14 of the 40 cells.
    const auto filled = percent * barWidth / 100;
    char bar[barWidth + 1] = {};

    for (int i = 0; i < barWidth; ++i)
        bar[i] = i < filled ? '#' : '.';

    std::fprintf (stderr, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush (stderr);
}
