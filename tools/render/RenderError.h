#pragma once

#include <stdexcept>

// Any failure the renderer reports: one line for the user, then a non-zero exit.
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
