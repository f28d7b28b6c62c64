#pragma once

#include <cstdlib>
#ifdef _WIN32
#include <windows.h>
#endif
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
#ifdef _WIN32
    // Both the C library's copy and the process's own, which the program reads.
    static void setenv (const char* name, const char* value, int)
    {
        _putenv_s (name, value);
        SetEnvironmentVariableA (name, value);
    }
    static void unsetenv (const char* name)
    {
        _putenv_s (name, "");
        SetEnvironmentVariableA (name, nullptr);
    }
#endif

    const char* name;
    std::optional<std::string> saved;
};
