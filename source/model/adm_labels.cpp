#include "model/adm_labels.h"

#include "model/number_text.h"

#include <array>
#include <string_view>

namespace quillon
{
namespace
{
struct LabelWord
{
    std::string_view english;
    std::string_view french;
};

/** Applied in this order, each to the result of the previous one. */
constexpr std::array<LabelWord, 7> labelWords = {{
    {"Programme: ", "Programme : "},
    {"Content: ", "Contenu : "},
    {"Object: ", "Objet : "},
    {"Pack: ", "Pack : "},
    {"Parse error: ", "Erreur de lecture : "},
    {"Parse error (unknown)", "Erreur de lecture (inconnue)"},
    {"(unnamed)", "(sans nom)"},
}};

constexpr std::string_view pathSeparatorEnd = "> ";

/** Whether an occurrence at `position` begins a label: the start of the text or right behind "> ". */
bool beginsLabel(const std::string& text, std::size_t position)
{
    return position == 0 || (position >= pathSeparatorEnd.size() &&
                             std::string_view(text).substr(position - pathSeparatorEnd.size(),
                                                           pathSeparatorEnd.size()) == pathSeparatorEnd);
}

void replaceWord(std::string& text, const LabelWord& word)
{
    // A bracketed word is never the start of an element name, so it is replaced wherever it stands.
    const bool anywhere = word.english.front() == '(';
    std::size_t position = text.find(word.english);
    while (position != std::string::npos)
    {
        if (anywhere || beginsLabel(text, position))
        {
            text.replace(position, word.english.size(), word.french);
            position += word.french.size();
        }
        else
        {
            position += word.english.size();
        }
        position = text.find(word.english, position);
    }
}
} // namespace

std::string formatAdmNumber(double decibels)
{
    return formatDecimal(decibels, 1) + " dB";
}

std::string translateAdmLabel(const std::string& text, bool french)
{
    if (!french)
        return text;
    std::string result = text;
    for (const LabelWord& word : labelWords)
        replaceWord(result, word);
    return result;
}
} // namespace quillon
