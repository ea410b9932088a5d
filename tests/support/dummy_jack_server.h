#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace quillon::testing
{
/** A JACK server of the test's own on JACK's dummy backend (48 kHz, 512 frames, no capture, 16 playback ports,
    no real-time scheduling), its output in jackd.log of the log folder. Clients of this process find it through
    JACK_DEFAULT_SERVER, which it sets. Stopped (and waited for) when it goes. */
class DummyJackServer
{
  public:
    explicit DummyJackServer(const std::filesystem::path& logFolder);
    ~DummyJackServer();
    DummyJackServer(const DummyJackServer&) = delete;
    DummyJackServer& operator=(const DummyJackServer&) = delete;

    /** The server answered within ten seconds. */
    bool isRunning() const { return running; }

    /** jackd and jack_lsp are on the PATH. */
    static bool isInstalled();

  private:
    pid_t pid = -1;
    bool running = false;
};
} // namespace quillon::testing
