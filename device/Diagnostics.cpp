/*
 * Sends diagnostic lines to a replaceable sink kept in a function-local static; with none set,
 * each line is printed and stdout flushed at once.
 */
#include "device/Diagnostics.h"

#include <cstdio>

namespace
{
DiagnosticSink& sink()
{
    static DiagnosticSink chosen;
    return chosen;
}
} // namespace

void setDiagnosticSink (DiagnosticSink newSink)
{
    sink() = std::move (newSink);
}

void diagnose (const juce::String& line)
{
    if (sink())
        return sink() (line);
    diagnoseToStandardOutput (line);
}

void diagnoseToStandardOutput (const juce::String& line)
{
    std::printf ("%s\n", line.toRawUTF8());
    std::fflush (stdout);
}
