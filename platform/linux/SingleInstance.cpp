/*
 * Keeps one instance per program name and user through a stream socket in Linux's abstract
 * namespace. listen binds the name and starts a thread that accepts one connection per later
 * start. The thread reads each message until the sender closes, checks it as strict UTF-8 and
 * hands it to the handler. sendToRunningInstance connects to the same name and writes the message
 * once. The destructor wakes the thread, joins it, then closes the socket.
 */
#include "platform/SingleInstance.h"

#include "platform/StrictText.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
sockaddr_un addressFor (const std::string& name, socklen_t& length)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // Abstract namespace (leading zero byte): nothing on disk, gone with the process.
    const auto size = std::min (name.size(), sizeof (addr.sun_path) - 1);
    std::memcpy (addr.sun_path + 1, name.data(), size);
    // An abstract name is not NUL-terminated; its length alone ends it, so no trailing zeros may
    // be counted.
    length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + size);
    return addr;
}

// The read loop checks this only before each read, so a message may exceed it by less than one
// buffer.
constexpr size_t maxMessage = 64 * 1024;
} // namespace

SingleInstanceChannel::SingleInstanceChannel (const juce::String& programName)
{
    // For example, "My Prog" run by user 1000 gives "MyProg-1000".
    address = (programName.removeCharacters (" /") + "-" + juce::String ((int) getuid())).toStdString();
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    stopping = true;
    // shutdown makes a blocked accept return, so join cannot hang; the socket is closed only after
    // the thread is gone.
    if (listeningSocket >= 0)
        shutdown (listeningSocket, SHUT_RDWR);
    if (thread.joinable())
        thread.join();
    if (listeningSocket >= 0)
        close (listeningSocket);
}

bool SingleInstanceChannel::listen (std::function<void (const juce::String&)> onMessage)
{
    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    socklen_t length = 0;
    auto addr = addressFor (address, length);
    // When another process holds the name, bind fails and the caller gets false.
    if (bind (fd, (const sockaddr*) &addr, length) != 0 || ::listen (fd, 4) != 0)
    {
        close (fd);
        return false;
    }
    listeningSocket = fd;
    handler = std::move (onMessage);
    thread = std::thread ([this] { acceptLoop(); });
    return true;
}

void SingleInstanceChannel::acceptLoop()
{
    while (! stopping)
    {
        const int client = accept (listeningSocket, nullptr, nullptr);
        if (client < 0)
        {
            if (stopping || errno != EINTR)
                return;
            continue;
        }
        // A slow or silent client must not stall the next start.
        timeval timeout { 2, 0 };
        setsockopt (client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
        std::string message;
        char buffer[1024];
        ssize_t got = 0;
        // read returns 0 when the sender closes, which ends the message. After the two-second
        // timeout it returns -1, and whatever has arrived so far is used.
        while (message.size() < maxMessage && (got = read (client, buffer, sizeof (buffer))) > 0)
            message.append (buffer, (size_t) got);
        close (client);
        // Any program of this user may connect: what is not text is not ours.
        const auto text = textFromOutside (message);
        // stopping is checked again because the destructor may have begun while the read was
        // running.
        if (! stopping && handler && text)
            handler (*text);
    }
}

bool SingleInstanceChannel::sendToRunningInstance (const juce::String& message) const
{
    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    socklen_t length = 0;
    auto addr = addressFor (address, length);
    bool sent = false;
    if (connect (fd, (const sockaddr*) &addr, length) == 0)
    {
        const auto text = message.toStdString();
        // There is only one write, so a partial write counts as not sent.
        sent = write (fd, text.data(), text.size()) == (ssize_t) text.size();
    }
    close (fd);
    return sent;
}
