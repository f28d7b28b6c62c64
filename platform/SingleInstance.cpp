#include "SingleInstance.h"

#include "StrictText.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr size_t maxMessage = 64 * 1024;
constexpr int maxIdentityLength = 64;
// Names tried in turn when another user holds ours: binding all of them is
// needed to keep the program unguarded, and it still runs then.
constexpr int alternatives = 8;
// A start of ours that has bound a name but not yet listens there refuses
// connections for a moment: the names are looked at again, this many times.
constexpr int claimAttempts = 100;
constexpr auto claimPause = std::chrono::milliseconds (10);

sockaddr_un socketAddress (const std::string& name, socklen_t& length)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // Abstract namespace (leading zero byte): nothing on disk, gone with the process.
    const auto size = std::min (name.size(), sizeof (addr.sun_path) - 1);
    std::memcpy (addr.sun_path + 1, name.data(), size);
    length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + size);
    return addr;
}

bool peerIsThisUser (int fd)
{
    ucred peer {};
    socklen_t size = sizeof (peer);
    return getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Who listens on a name.
enum class Holder
{
    none,      // nobody (or a start of ours between bind and listen)
    thisUser,  // a running instance: `connected` is open to it
    otherUser, // another user's socket: not ours to talk to
    busy       // its queue is full: asked again later
};

Holder holderOf (const std::string& name, int& connected)
{
    connected = -1;
    // Non-blocking: a listener that never accepts must not hold this start.
    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Holder::otherUser;
    socklen_t length = 0;
    const auto addr = socketAddress (name, length);
    if (connect (fd, (const sockaddr*) &addr, length) != 0)
    {
        const int error = errno;
        close (fd);
        if (error == ECONNREFUSED)
            return Holder::none;
        return error == EAGAIN ? Holder::busy : Holder::otherUser;
    }
    if (! peerIsThisUser (fd))
    {
        close (fd); // it receives nothing
        return Holder::otherUser;
    }
    connected = fd;
    return Holder::thisUser;
}

void sendAndClose (int fd, const juce::String& message)
{
    fcntl (fd, F_SETFL, fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    timeval timeout { 2, 0 }; // a running instance that does not read does not hold this start
    setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));
    const auto text = message.toStdString().substr (0, maxMessage);
    for (size_t sent = 0; sent < text.size();)
    {
        const auto n = write (fd, text.data() + sent, text.size() - sent);
        if (n <= 0)
            break;
        sent += (size_t) n;
    }
    close (fd);
}
} // namespace

bool SingleInstanceChannel::identityFromEnvironment (juce::String& identity, juce::String& error)
{
    const char* value = std::getenv (identityVariable);
    const std::string text = value == nullptr ? "" : value;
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

SingleInstanceChannel::SingleInstanceChannel (const juce::String& programName, const juce::String& identity)
{
    baseName = (programName.removeCharacters (" /") + "-" + juce::String ((int) getuid())
                + (identity.isEmpty() ? juce::String() : "-" + identity))
                   .toStdString();
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    stop();
}

std::string SingleInstanceChannel::addressFor (int alternative) const
{
    return alternative == 0 ? baseName : baseName + "." + std::to_string (alternative);
}

SingleInstanceChannel::Start SingleInstanceChannel::claimOrHandOver (const juce::String& message)
{
    for (int attempt = 0; attempt < claimAttempts; ++attempt)
    {
        // Every name is looked at before one is taken: a running instance may
        // hold a later one, taken while another user held an earlier one.
        int firstFree = -1;
        bool busy = false;
        for (int i = 0; i < alternatives; ++i)
        {
            int connected = -1;
            switch (holderOf (addressFor (i), connected))
            {
                case Holder::thisUser:
                    sendAndClose (connected, message);
                    return Start::handedOver;
                case Holder::none:
                    if (firstFree < 0)
                        firstFree = i;
                    break;
                case Holder::busy:
                    busy = true;
                    break;
                case Holder::otherUser:
                    break;
            }
        }
        // A full queue may be a running instance of ours: it is asked again,
        // unless this is the last look.
        if (firstFree >= 0 && (! busy || attempt == claimAttempts - 1))
        {
            const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return Start::unguarded;
            socklen_t length = 0;
            const auto addr = socketAddress (addressFor (firstFree), length);
            if (bind (fd, (const sockaddr*) &addr, length) == 0 && ::listen (fd, 16) == 0)
            {
                listeningSocket = fd;
                return Start::first;
            }
            close (fd); // another start took it meanwhile: look again
        }
        else if (firstFree < 0 && ! busy)
            return Start::unguarded; // every name held by other users
        std::this_thread::sleep_for (claimPause);
    }
    return Start::unguarded;
}

void SingleInstanceChannel::startListening (std::function<void (const juce::String&)> onMessage)
{
    if (listeningSocket < 0 || thread.joinable())
        return;
    handler = std::move (onMessage);
    thread = std::thread ([this] { acceptLoop(); });
}

void SingleInstanceChannel::stop()
{
    stopping = true;
    if (listeningSocket >= 0)
        shutdown (listeningSocket, SHUT_RDWR);
    if (thread.joinable())
        thread.join();
    if (listeningSocket >= 0)
        close (listeningSocket);
    listeningSocket = -1;
}

void SingleInstanceChannel::acceptLoop()
{
    while (! stopping)
    {
        const int client = accept4 (listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
        {
            if (stopping || errno != EINTR)
                return;
            continue;
        }
        if (! peerIsThisUser (client))
        {
            close (client); // another user's: not read
            continue;
        }
        // A slow or silent client must not stall the next start.
        timeval timeout { 2, 0 };
        setsockopt (client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
        std::string message;
        char buffer[1024];
        ssize_t got = 0;
        while (message.size() < maxMessage && (got = read (client, buffer, sizeof (buffer))) > 0)
            message.append (buffer, (size_t) got);
        close (client);
        // Any program of this user may connect: what is not text is not ours.
        const auto text = textFromOutside (message);
        if (! stopping && handler && text)
            handler (*text);
    }
}
