// Runs a fuzz target's entry point once on every file named (or every file of every folder named), without
// libFuzzer, for the compilers and builds that have none. The limits of a fuzzing run hold here too: an input
// that takes longer than -timeout seconds, or a run whose peak memory passes -rss_limit_mb, fails. Other
// libFuzzer options are accepted and ignored, so that one command line serves both builds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
long optionValue(std::string_view argument, std::string_view name, long fallback)
{
    if (argument.substr(0, name.size()) != name)
        return fallback;
    return std::stol(std::string(argument.substr(name.size())));
}

long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024; // kilobytes on Linux
}
} // namespace

int main(int argc, char** argv)
{
    long timeoutSeconds = 1200;
    long rssLimitMb = 2048;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        if (argument.starts_with("-"))
        {
            timeoutSeconds = optionValue(argument, "-timeout=", timeoutSeconds);
            rssLimitMb = optionValue(argument, "-rss_limit_mb=", rssLimitMb);
            continue;
        }
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        }
        else
            inputs.push_back(path);
    }
    std::sort(inputs.begin(), inputs.end());

    int failures = 0;
    for (const auto& path : inputs)
    {
        std::ifstream stream(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        const auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > static_cast<double>(timeoutSeconds))
        {
            std::fprintf(stderr, "%s: took %.1f s, over the %ld s limit\n", path.c_str(), seconds, timeoutSeconds);
            ++failures;
        }
        if (peakMemoryMb() > rssLimitMb)
        {
            std::fprintf(stderr, "%s: peak memory %ld MB, over the %ld MB limit\n", path.c_str(), peakMemoryMb(),
                         rssLimitMb);
            return 1;
        }
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return failures == 0 ? 0 : 1;
}
