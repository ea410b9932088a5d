// Writes the C++ source of the built-in HRIR tables from a SOFA file (MIT_KEMAR_normal_pinna.sofa of
// libmysofa): for each stored rate, the 15 virtual speaker directions as libmysofa gives them (interpolated
// where the set has no measurement), cut to the table's tap count. Run by the build; its output depends only
// on the SOFA file, so every build makes the same tables.
//
// Usage: builtin_hrir_generator <input.sofa> <output.cpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <mysofa.h>

namespace
{
struct Direction
{
    const char* name;
    float azimuth; // degrees, 0..360 counted towards the left
    float elevation;
};

constexpr std::array<Direction, 15> directions = {{
    {"L", 30, 0},
    {"R", 330, 0},
    {"C", 0, 0},
    {"Ls", 110, 0},
    {"Rs", 250, 0},
    {"Lss", 90, 0},
    {"Rss", 270, 0},
    {"Lrs", 135, 0},
    {"Rrs", 225, 0},
    {"Lw", 60, 0},
    {"Rw", 300, 0},
    {"Ltf", 45, 45},
    {"Rtf", 315, 45},
    {"Ltr", 135, 45},
    {"Rtr", 225, 45},
}};

struct StoredRate
{
    double rate;
    int taps;
};

constexpr std::array<StoredRate, 3> storedRates = {{{44100.0, 256}, {48000.0, 256}, {96000.0, 512}}};

struct SofaCloser
{
    void operator()(MYSOFA_EASY* easy) const { mysofa_close(easy); }
};

/** A float as a C++ literal that reads back as the same float. */
std::string floatLiteral(float value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text + "f";
}

std::string arrayName(const StoredRate& stored, const Direction& direction, const char* ear)
{
    return "hrir" + std::to_string(static_cast<int>(stored.rate)) + "_" + direction.name + "_" + ear;
}

void writeArray(std::ostream& out, const std::string& name, const std::vector<float>& samples)
{
    out << "constexpr float " << name << "[" << samples.size() << "] = {";
    for (size_t i = 0; i < samples.size(); ++i)
        out << (i % 8 == 0 ? "\n    " : " ") << floatLiteral(samples[i]) << ",";
    out << "\n};\n";
}

/** The first `taps` samples of both ears of every direction at one rate; false (saying why) when the file
    cannot give them. */
bool tableAt(const char* sofaPath, const StoredRate& stored, std::vector<std::vector<float>>& responses)
{
    int filterLength = 0;
    int error = 0;
    const std::unique_ptr<MYSOFA_EASY, SofaCloser> easy(
        mysofa_open(sofaPath, static_cast<float>(stored.rate), &filterLength, &error));
    if (!easy || error != 0 || easy->hrtf == nullptr || easy->lookup == nullptr || easy->hrtf->R != 2)
    {
        std::fprintf(stderr, "builtin_hrir_generator: cannot load %s at %g Hz (code %d)\n", sofaPath, stored.rate,
                     error);
        return false;
    }
    if (filterLength < stored.taps)
    {
        std::fprintf(stderr, "builtin_hrir_generator: %d taps at %g Hz, %d needed\n", filterLength, stored.rate,
                     stored.taps);
        return false;
    }
    // The same query as the SOFA loader: SOFA cartesian (x front, y left, z up) at the set's mean radius.
    const float radius = 0.5f * (easy->lookup->radius_min + easy->lookup->radius_max);
    constexpr float pi = 3.1415927f;
    std::vector<float> left(static_cast<size_t>(filterLength));
    std::vector<float> right(static_cast<size_t>(filterLength));
    for (const auto& direction : directions)
    {
        const float azimuth = direction.azimuth * pi / 180.0f;
        const float elevation = direction.elevation * pi / 180.0f;
        float leftDelay = 0.0f;
        float rightDelay = 0.0f;
        mysofa_getfilter_float(easy.get(), std::cos(azimuth) * std::cos(elevation) * radius,
                               std::sin(azimuth) * std::cos(elevation) * radius, std::sin(elevation) * radius,
                               left.data(), right.data(), &leftDelay, &rightDelay);
        // The tables hold plain responses: a set whose delays are kept apart would need them applied here.
        if (leftDelay != 0.0f || rightDelay != 0.0f)
        {
            std::fprintf(stderr, "builtin_hrir_generator: %s has separate delays, not supported\n", sofaPath);
            return false;
        }
        for (const auto* ear : {&left, &right})
        {
            std::vector<float> cut(ear->begin(), ear->begin() + stored.taps);
            for (float sample : cut)
                if (!std::isfinite(sample))
                {
                    std::fprintf(stderr, "builtin_hrir_generator: non-finite sample in %s\n", sofaPath);
                    return false;
                }
            responses.push_back(std::move(cut));
        }
    }
    return true;
}

bool generate(const char* sofaPath, std::ostream& out)
{
    std::vector<std::vector<std::vector<float>>> tables(storedRates.size());
    for (size_t t = 0; t < storedRates.size(); ++t)
        if (!tableAt(sofaPath, storedRates[t], tables[t]))
            return false;

    out << "// Generated by builtin_hrir_generator from MIT_KEMAR_normal_pinna.sofa (MIT Media Laboratory,\n"
           "// Bill Gardner and Keith Martin, 1994): do not edit.\n\n"
           "#include \"engine/builtin_hrir.h\"\n\n"
           "namespace quillon\n{\nnamespace\n{\n";
    for (size_t t = 0; t < storedRates.size(); ++t)
        for (size_t d = 0; d < directions.size(); ++d)
        {
            writeArray(out, arrayName(storedRates[t], directions[d], "left"), tables[t][2 * d]);
            writeArray(out, arrayName(storedRates[t], directions[d], "right"), tables[t][2 * d + 1]);
        }
    out << "} // namespace\n\nconst BuiltinHrirTable builtinHrirTables[] = {\n";
    for (const auto& stored : storedRates)
    {
        out << "    {" << static_cast<int>(stored.rate) << ".0, " << stored.taps << ",\n     {{\n";
        for (const auto& direction : directions)
            out << "         {\"" << direction.name << "\", " << floatLiteral(direction.azimuth) << ", "
                << floatLiteral(direction.elevation) << ", " << arrayName(stored, direction, "left") << ", "
                << arrayName(stored, direction, "right") << "},\n";
        out << "     }}},\n";
    }
    out << "};\n\nconst std::int32_t builtinHrirTableCount = " << storedRates.size() << ";\n} // namespace quillon\n";
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: builtin_hrir_generator <input.sofa> <output.cpp>\n");
        return 2;
    }
    std::ostringstream text;
    if (!generate(argv[1], text))
        return 1;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text.str();
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "builtin_hrir_generator: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
