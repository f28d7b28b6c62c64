#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Diagnostic lines (detection's "Unable to open N" and "Device family
// member2 : N !") go to a sink that the program chooses: the window program
// writes them to the standard output, the tool to the standard error with
// --verbose and nowhere otherwise. Until a program chooses, they go to the
// standard output. Choose before the first detection: lines are written from
// the MIDI input threads too.
using DiagnosticSink = std::function<void (const juce::String& line)>;
void setDiagnosticSink (DiagnosticSink sink); // empty: the standard output

// One line, without its line break.
void diagnose (const juce::String& line);

// The sink of the window program: the line on the standard output.
void diagnoseToStandardOutput (const juce::String& line);
