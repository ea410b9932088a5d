/*
 * Finds test data below folders fixed at compile time by macros, makes test names from its paths
 * and reads files whole.
 */
#include "support/fixtures.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillon::testing
{
std::filesystem::path fixturesDir()
{
    return QUILLON_FIXTURES_DIR;
}

std::filesystem::path referenceDir()
{
    return QUILLON_REFERENCE_DIR;
}

std::filesystem::path expectedOutputPath(const std::string& relative)
{
    return std::filesystem::path(QUILLON_EXPECTED_DIR) / relative;
}

std::filesystem::path fixturePath(const std::string& relative)
{
    return fixturesDir() / relative;
}

std::vector<std::filesystem::path> fixtureFiles(const std::string& relativeFolder, const std::string& extension)
{
    std::vector<std::filesystem::path> files;
    const auto folder = fixturePath(relativeFolder);
    // A missing folder gives an empty list, where the iterator below would throw.
    if (!std::filesystem::is_directory(folder))
        return files;
    // The extension is compared exactly, dot and case included: ".wav" does not find "a.WAV".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
            files.push_back(entry.path());
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());
    return files;
}

std::string fixtureTestName(const std::string& relativePath)
{
    // Without a dot, rfind gives npos and the whole name stays. "a/b-1.wav" becomes "a_b_1", as
    // would "a/b_1.xml", so such pairs share a name.
    auto name = relativePath.substr(0, relativePath.rfind('.'));
    for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string readWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
} // namespace quillon::testing
