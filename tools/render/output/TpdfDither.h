#pragma once

#include <cstdint>

// Triangular dither: the sum of two independent uniform values, in steps of the output's
// last bit, from -1 to 1. A fixed start makes every render of the same file the same.
class TpdfDither
{
public:
    double next()
    {
        const auto first = uniform();
        return first - uniform();
    }

private:
    // xorshift64*: fast, and plenty random for dither.
    double uniform()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<double> ((state * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
    }

    std::uint64_t state = 0x9E3779B97F4A7C15ull;
};
