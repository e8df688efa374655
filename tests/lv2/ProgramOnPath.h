#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

// A test that runs one of Debian's programs names the package that brings it when the
// program is missing: the shell's "not found" says nothing about what to install.
inline testing::AssertionResult programOnPath (const std::string& program, const std::string& package)
{
    const char* path = std::getenv ("PATH");
    std::istringstream folders (path != nullptr ? path : "");

    for (std::string folder; std::getline (folders, folder, ':');)
        if (! folder.empty() && access ((folder + "/" + program).c_str(), X_OK) == 0)
            return testing::AssertionSuccess();

    return testing::AssertionFailure() << program << " missing: Debian's " << package << " package brings it (scripts/bootstrap installs it)";
}
