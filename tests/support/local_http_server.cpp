/*
 * Serves canned HTTP replies over loopback sockets. One thread accepts connections and starts a
 * further thread for each, which reads the request head, asks the handler for a reply to its path,
 * sends that reply and closes the connection. The stopping flag is shared by all of them: waits
 * are cut into short slices so that each thread notices it soon and the destructor can join them.
 */
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quillon::testing
{
namespace
{
/** Waits until the socket can be read, at most `milliseconds`; true when it can. */
bool readable(int socket, int milliseconds)
{
    // A hang-up also makes poll return a positive count, so the caller goes on to recv and learns
    // of the end there.
    pollfd entry{socket, POLLIN, 0};
    return ::poll(&entry, 1, milliseconds) > 0;
}
} // namespace

LocalHttpServer::LocalHttpServer(Handler handlerToUse) : handler(std::move(handlerToUse))
{
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below reads back which.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(listener);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    boundPort = ntohs(address.sin_port);
    // Started last, when the listener is ready and the port is known.
    acceptor = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stopping.store(true);
    // The acceptor is joined before the connections, so that no thread can be added to the list
    // while it is being walked.
    acceptor.join();
    ::close(listener);
    const std::lock_guard lock(mutex);
    for (std::thread& connection : connections)
        connection.join();
}

std::string LocalHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(boundPort) + path;
}

std::string LocalHttpServer::answer(int status, const std::string& body, const std::string& extraHeaders)
{
    // Each extra header must bring its own line end, as in redirect, because the blank line that
    // closes the head follows directly.
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Status") + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nContent-Type: application/json\r\nConnection: close\r\n" + extraHeaders +
           "\r\n" + body;
}

std::string LocalHttpServer::redirect(const std::string& location)
{
    return answer(302, {}, "Location: " + location + "\r\n");
}

void LocalHttpServer::acceptLoop()
{
    while (!stopping.load())
    {
        if (!readable(listener, 20))
            continue;
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        const std::lock_guard lock(mutex);
        connections.emplace_back([this, connection] { serve(connection); });
    }
}

void LocalHttpServer::serve(int connection)
{
    std::string request;
    char chunk[1024];
    // Reading stops at the blank line after the headers; a request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 && !stopping.load())
    {
        if (!readable(connection, 20))
            continue;
        const ssize_t got = ::recv(connection, chunk, sizeof(chunk), 0);
        if (got <= 0)
            break;
        request.append(chunk, static_cast<std::size_t>(got));
    }
    ++requestCount;
    const std::size_t start = request.find(' ');
    const std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    // The path lies between the first two spaces: in "GET /a?b=1 HTTP/1.1" they are at 3 and 10,
    // which gives the 6 characters "/a?b=1". With fewer than two spaces the path is empty.
    const std::string path = end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
    // Runs on the connection's thread, so a handler that keeps state must cope with simultaneous
    // calls.
    const Reply reply = handler(path);

    const auto waitFor = [this](std::chrono::milliseconds duration) {
        const auto until = std::chrono::steady_clock::now() + duration;
        while (!stopping.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    if (reply.silent)
        waitFor(std::chrono::hours(1));
    waitFor(reply.delay);
    const std::size_t step = reply.trickle.count() > 0 ? 1 : 65536;
    for (std::size_t at = 0; at < reply.bytes.size() && !stopping.load(); at += step)
    {
        const std::size_t count = std::min(step, reply.bytes.size() - at);
        // MSG_NOSIGNAL turns a send to a closed connection into an error return instead of a
        // SIGPIPE, which would end the test program.
        const ssize_t sent = ::send(connection, reply.bytes.data() + at, count, MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        sentBytes += static_cast<std::uint64_t>(sent);
        if (static_cast<std::size_t>(sent) < count)
            at -= count - static_cast<std::size_t>(sent);
        if (reply.trickle.count() > 0)
            waitFor(reply.trickle);
    }
    ::close(connection);
}
} // namespace quillon::testing
