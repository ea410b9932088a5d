/*
 * Runs a jackd process for as long as the object lives, under a server name made from this
 * process's id so that test processes running side by side don't meet. The constructor spawns it
 * and polls until jack_lsp gets an answer.
 */
#include "support/dummy_jack_server.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quillon::testing
{
namespace
{
bool onPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}
} // namespace

bool DummyJackServer::isInstalled()
{
    return onPath("jackd") && onPath("jack_lsp");
}

DummyJackServer::DummyJackServer(const std::filesystem::path& logFolder)
{
    const std::string name = "quillon-test-" + std::to_string(getpid());
    // Set before the spawn and the polling, because jackd and jack_lsp both inherit this
    // environment.
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const std::string log = (logFolder / "jackd.log").string();
    // A generous client time-out: on a busy machine a late block is an xrun, never a client thrown out.
    std::vector<std::string> arguments = {"jackd", "--no-realtime", "-t", "10000", "-n", name, "-d", "dummy",
                                          "-r",    "48000",         "-p", "512",   "-C", "0",  "-P", "16"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Has to follow the opening of descriptor 1, since the actions run in order and this copies
    // the log file to standard error.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid, "jackd", &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // 100 tries with pauses of 0.1 s make about ten seconds, plus the time the probes take. If
    // none succeeds, running stays false but pid is kept, so the destructor still stops the
    // process.
    for (int attempt = 0; attempt < 100 && pid > 0; ++attempt)
    {
        if (std::system("jack_lsp >/dev/null 2>&1") == 0)
        {
            running = true;
            break;
        }
        usleep(100000);
    }
}

DummyJackServer::~DummyJackServer()
{
    if (pid > 0)
    {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}
} // namespace quillon::testing
