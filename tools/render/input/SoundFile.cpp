/*
 * Shares one lock for opens and trims libsndfile's messages, so "text.\n" becomes "text".
 */
#include "input/SoundFile.h"

std::string soundFileError (SNDFILE* file)
{
    std::string text = sf_strerror (file);

    while (! text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();

    return text;
}

std::mutex& soundFileOpening()
{
    static std::mutex lock;
    return lock;
}
