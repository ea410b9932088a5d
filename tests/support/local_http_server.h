#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon::testing
{
/** A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests of clients: each request is answered on a
    thread of its own with the reply its handler gives for the request's path. */
class LocalHttpServer
{
  public:
    struct Reply
    {
        /** The whole answer: status line, headers, blank line, body. */
        std::string bytes;
        /** Wait this long before sending anything. */
        std::chrono::milliseconds delay{0};
        /** Never answer; the connection stays open until the server goes. */
        bool silent = false;
        /** Send one byte at a time, this far apart (0: all at once). */
        std::chrono::milliseconds trickle{0};
    };
    using Handler = std::function<Reply(const std::string& path)>;

    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return boundPort; }
    /** "http://127.0.0.1:<port>" + path. */
    std::string url(const std::string& path) const;
    /** Requests received so far. */
    int requests() const { return requestCount.load(); }
    /** Body and header bytes the server got into the connection before the client closed it (all requests). */
    std::uint64_t bytesSent() const { return sentBytes.load(); }

    /** An answer of that status with the headers and the body (Content-Length added). */
    static std::string answer(int status, const std::string& body, const std::string& extraHeaders = {});
    /** A 302 answer to that location. */
    static std::string redirect(const std::string& location);

  private:
    void acceptLoop();
    void serve(int connection);

    Handler handler;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> requestCount{0};
    std::atomic<std::uint64_t> sentBytes{0};
    std::mutex mutex;
    std::vector<std::thread> connections;
    std::thread acceptor;
};
} // namespace quillon::testing
