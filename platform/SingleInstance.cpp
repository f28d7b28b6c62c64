#include "platform/SingleInstance.h"

#include "platform/StrictText.h"

namespace
{
constexpr int maxIdentityLength = 64;
}

bool SingleInstanceChannel::identityFromEnvironment (juce::String& identity, juce::String& error)
{
    const auto text = environmentBytes (identityVariable).value_or (std::string());
    const bool valid = text.size() <= (size_t) maxIdentityLength
                       && text.find_first_not_of ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-")
                              == std::string::npos;
    if (! valid)
    {
        error = juce::String ("The environment variable ") + identityVariable + " takes up to "
                + juce::String (maxIdentityLength) + " letters, digits, dots, dashes and underscores.";
        return false;
    }
    identity = juce::String (text);
    return true;
}
