#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets or clears one environment variable of the test process, and so of the
// processes it starts, until it goes out of scope.
class ScopedEnvironment
{
public:
    // A null value clears the variable.
    ScopedEnvironment (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            saved = old;
        if (value == nullptr)
            unsetenv (name);
        else
            setenv (name, value, 1);
    }

    ~ScopedEnvironment()
    {
        if (saved.has_value())
            setenv (name, saved->c_str(), 1);
        else
            unsetenv (name);
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> saved;
};
