/*
 * Holds the built-in release notes in both languages and the small parsers that order versions and
 * spell out dates. A version text is cut into three fields, each field is read as a clamped
 * number, and the first field that differs decides the comparison. The history is filtered with
 * that comparison and keeps its order, so the newest-first order of the literal is what callers
 * see. The same number reader serves the date formatter, which checks the ranges before it picks a
 * month name. The history is the only shared state and is constant once built.
 */
#include "editor/release_history.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

namespace quillon
{
namespace
{
/** The number at the start of a text as the C library's base-10 conversion reads it (blanks skipped, an
    optional sign, digits up to any other character, 0 without digits), but limited to the int range
    instead of wrapping, so that a huge field never compares as a small one. Independent of the locale. */
int leadingNumber(std::string_view text)
{
    std::size_t position = 0;
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return, the blanks of the C locale besides the space. Each read is guarded by the size,
    // because a view has no terminating zero to stop at.
    while (position < text.size() && (text[position] == ' ' || (text[position] >= '\t' && text[position] <= '\r')))
        ++position;
    bool negative = false;
    // The post-increment consumes the sign whether it is plus or minus, and only minus sets the
    // flag. At most one sign is taken: in "+-5" the "-" stops the digit loop at once and the
    // result is 0.
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';
    long long magnitude = 0;
    // The cap is applied after each digit, so the product stays below about 21.5 billion and
    // cannot overflow a long long, however long the field is. It is INT_MAX + 1 so that INT_MIN
    // can still be reached after negation. For "99999999999" the tenth digit gives 9999999999, cut
    // to 2147483648; the eleventh gives 21474836489, cut again; the clamp below then returns
    // 2147483647.
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position)
        magnitude = std::min<long long>(magnitude * 10 + (text[position] - '0'), static_cast<long long>(INT_MAX) + 1);
    const long long value = negative ? -magnitude : magnitude;
    // Only a positive value can still be out of range here, and by one: 2147483648 becomes
    // 2147483647, while -2147483648 fits as it is.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

/** The first three fields of a version text; a field that is not there is empty. */
std::array<std::string_view, 3> versionFields(std::string_view version)
{
    // The views start empty, and an empty field reads as 0, which makes "1.2" equal to "1.2.0".
    // They point into the caller's text and are valid only as long as it lives.
    std::array<std::string_view, 3> fields{};
    for (std::size_t index = 0; index < fields.size() && !version.empty(); ++index)
    {
        const std::size_t dot = version.find('.');
        fields[index] = version.substr(0, dot);
        // Stepping past the dot is valid even when it is the last character: for "1." the start
        // equals the size, substr returns an empty view and the loop ends. Without a dot the rest
        // is emptied explicitly, since npos + 1 wraps to 0 and would read the same text again.
        version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    }
    return fields;
}

// Indexed by month - 1, so both tables need twelve entries in calendar order.
constexpr const char* englishMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* frenchMonths[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                        "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
} // namespace

const std::vector<ReleaseNote>& releaseHistory()
{
    // A function-local static is initialised once, even when several threads arrive together. New
    // releases go at the top, since nothing sorts the list. In each item the English text comes
    // before the French; both are plain strings, so a swapped pair would still compile. The dates
    // here are empty, for which formatReleaseDate returns an empty text.
    static const std::vector<ReleaseNote> history{
        ReleaseNote{
            "1.2.0",
            "",
            "Solo and mute",
            "Solo et mute",
            {
                {"Solo and mute while listening, for each object, each bed channel and each speaker of the output "
                 "(Timeline tab), with a button to clear them all. Measurements and reports still cover the whole "
                 "file.",
                 "Solo et mute à l'écoute, pour chaque objet, chaque canal du bed et chaque enceinte de la sortie "
                 "(onglet Chronologie), avec un bouton pour tout effacer. Les mesures et les rapports portent toujours "
                 "sur le fichier complet."},
                {"Comparison with the stereo version: both durations to the millisecond and to the frame, the time "
                 "offset, and a check that both versions run at the same speed.",
                 "Comparaison avec la version stéréo : les deux durées à la milliseconde et à l'image, le décalage, et "
                 "un contrôle que les deux versions ont la même vitesse."},
                {"Comparison with the stereo version: passages where one version clearly contains more than the other "
                 "(a stem forgotten at export, a lead voice...), with times and frequencies.",
                 "Comparaison avec la version stéréo : passages où une version contient nettement plus que l'autre (un "
                 "stem oublié à l'export, une voix lead...), avec les instants et les fréquences."},
                {"The Timeline also shows the bed channels.", "La Chronologie montre aussi les canaux du bed."},
                {"Phase opposition is now also measured on the objects, through Quillon's 7.1.4 render, and shown in "
                 "Delivery and quality control. The observation describes what is measured and suggests causes to "
                 "check.",
                 "L'opposition de phase est aussi mesurée sur les objets, à travers le rendu 7.1.4 de Quillon, et "
                 "apparaît dans Livraison et le contrôle qualité. Le constat décrit la mesure et propose des causes à "
                 "vérifier."},
                {"The 5.1 downmix mode indicated by the file is shown, so you can check it against your delivery "
                 "specification.",
                 "Le mode de downmix 5.1 indiqué par le fichier est affiché, pour le vérifier face à votre "
                 "spécification de livraison."},
                {"Mix analysis: front / back balance measured on a 5.1 render, and a note when objects sit on the bed "
                 "positions of a file without a bed.",
                 "Analyse du mix : équilibre avant / arrière mesuré sur un rendu 5.1, et une information quand des "
                 "objets occupent les places du bed dans un fichier sans bed."},
                {"A discreet banner tells you when a new version is available, with a link to the download page. It "
                 "can be turned off in the Menu; nothing is installed automatically.",
                 "Un bandeau discret vous prévient quand une nouvelle version est disponible, avec un lien vers la "
                 "page de téléchargement. Il se désactive dans le Menu ; rien ne s'installe automatiquement."},
                {"Wider scrollbars, and a lighter load on the processor when nothing is playing.",
                 "Barres de défilement plus larges, et moins de charge processeur quand rien n'est en lecture."},
            }},
        ReleaseNote{
            "1.1.0",
            "",
            "New look, safety margin and gain automation",
            "Nouveau look, marge de sécurité et automation de gain",
            {
                {"New look: a calmer, more readable interface, and a welcome screen where you can drop a file or "
                 "reopen a recent one.",
                 "Nouveau look : une interface plus sobre et plus lisible, et un écran d'accueil pour déposer un "
                 "fichier ou rouvrir un fichier récent."},
                {"Delivery: loudness and true peak gauges against your targets, rules grouped by family, and a 0.5 LU "
                 "safety margin below the loudness target.",
                 "Livraison : jauges de loudness et de true peak face à vos cibles, règles groupées par familles, et "
                 "marge de sécurité de 0,5 LU sous la cible de loudness."},
                {"Mix analysis in cards: summary tiles, details on demand, energy share and tonal balance drawn as "
                 "bars.",
                 "Analyse du mix en cartes : tuiles de synthèse, détail sur demande, répartition de l'énergie et "
                 "équilibre tonal en barres."},
                {"Stereo comparison: the immersive level can be adjusted by ear and is raised by default on headphones "
                 "(a headphone render sounds quieter at equal loudness); A / B meters show both levels.",
                 "Comparaison stéréo : le niveau de l'immersif se règle à l'oreille, remonté par défaut au casque (à "
                 "loudness égale, un rendu casque paraît moins fort) ; des indicateurs montrent les deux niveaux."},
                {"Mix analysis lists the objects whose gain is automated in the ADM metadata, with the range and the "
                 "moment the level is lowest.",
                 "L'analyse du mix indique les objets dont le gain est automatisé dans les métadonnées ADM, avec "
                 "l'écart et l'instant du niveau le plus bas."},
                {"Loudness and Delivery stay readable in a small window or with an enlarged interface: the delivery "
                 "table scrolls and shows the expected value under each rule.",
                 "Les onglets Loudness et Livraison restent lisibles dans une petite fenêtre ou avec une interface "
                 "agrandie : le tableau de livraison défile et affiche la valeur attendue sous chaque règle."},
                {"Delivery accepts a silent LFE (a 7.1.2 bed kept for routing), file dialogs reopen the last folder "
                 "used, and the application uses less processor when idle.",
                 "La livraison admet un LFE muet (bed 7.1.2 gardé pour le routage), les boîtes de fichiers rouvrent le "
                 "dernier dossier utilisé, et l'application sollicite moins le processeur au repos."},
                {"New application icon, with a simplified version that stays legible in the taskbar, the Dock and "
                 "menus.",
                 "Nouvelle icône de l'application, avec une version simplifiée qui reste lisible dans la barre des "
                 "tâches, le Dock et les menus."},
            }},
        ReleaseNote{
            "1.0.0",
            "",
            "First public release",
            "Première version publique",
            {
                {"Complete inspection of ADM / BW64 metadata: structure tree, searchable XML, rule-based quality "
                 "control and comparison of two ADM files.",
                 "Inspection complète des métadonnées ADM / BW64 : arborescence, XML avec recherche, contrôle qualité "
                 "à règles et comparaison de deux fichiers ADM."},
                {"Spatial views: top and side views, rotatable 3D, object timeline, object size, close approaches and "
                 "density.",
                 "Vues spatiales : dessus et côté, 3D orientable, chronologie des objets, taille des objets, "
                 "rapprochements et densité."},
                {"Audio measurements: loudness of the bed and of the full mix (measured on a 7.1.4 render, ITU-R "
                 "BS.1770-5), waveforms and delivery check against your targets.",
                 "Mesures audio : loudness du bed et du mix complet (mesurée sur un rendu 7.1.4, ITU-R BS.1770-5), "
                 "formes d'onde et contrôle de livraison selon vos cibles."},
                {"Mix analysis: reasoned observations (space, dynamics, coherence, phase and mono compatibility), "
                 "comparison with the stereo version and level-matched A/B listening.",
                 "Analyse du mix : constats argumentés (espace, dynamique, cohérence, phase et compatibilité mono), "
                 "comparaison avec la version stéréo et écoute A/B à loudness égalisée."},
                {"Listening in the standalone application: speakers from stereo to 9.1.4 or binaural headphones "
                 "(built-in measured HRTF or your SOFA file), headphone profiles and crossfeed for the stereo version.",
                 "Écoute dans l'application autonome : enceintes de la stéréo au 9.1.4 ou casque binaural (HRTF "
                 "mesurées intégrées ou votre fichier SOFA), profils de casque et crossfeed pour la version stéréo."},
                {"VST3 plugin (and AU on Mac): inspection and live loudness metering inside your mixing software.",
                 "Plug-in VST3 (et AU sur Mac) : inspection et loudness en direct dans votre logiciel de mixage."},
                {"PDF and HTML reports, user guide (Menu > User guide), English and French interface, dark or light "
                 "theme.",
                 "Rapports PDF et HTML, mode d'emploi (Menu > Mode d'emploi), interface en français et en anglais, "
                 "thème sombre ou clair."},
            }},
    };
    return history;
}

std::vector<ReleaseNote> releasesUpTo(const std::string& version)
{
    // A version such as "0.9.0" turns the floor off, so notes older than 1.0.0 would not be hidden
    // from it. With the present history, whose oldest note is 1.0.0, it gets an empty list.
    const bool floorCheck = compareVersions(version, "1.0.0") >= 0;
    std::vector<ReleaseNote> covered;
    for (const ReleaseNote& note : releaseHistory())
    {
        // Newer notes are skipped without ending the loop, so the filter itself does not rely on
        // the order. For "1.1.0" the 1.2.0 note compares as 1 and is dropped, while the 1.1.0 note
        // compares as 0 and stays.
        if (compareVersions(note.version, version) > 0)
            continue;
        if (floorCheck && compareVersions(note.version, "1.0.0") < 0)
            continue;
        covered.push_back(note);
    }
    return covered;
}

// Comparing numbers instead of text puts "1.10.0" after "1.9.3": the first fields tie at 1, then
// 10 against 9 returns 1. Text after the digits has no weight, so "1.2.0-beta" equals "1.2.0", and
// an empty version counts as 0.0.0.
int compareVersions(const std::string& a, const std::string& b)
{
    const auto fieldsA = versionFields(a);
    const auto fieldsB = versionFields(b);
    for (std::size_t index = 0; index < fieldsA.size(); ++index)
    {
        const int numberA = leadingNumber(fieldsA[index]);
        const int numberB = leadingNumber(fieldsB[index]);
        if (numberA != numberB)
            return numberA < numberB ? -1 : 1;
    }
    return 0;
}

std::string formatReleaseDate(const std::string& date, int language)
{
    // The size is tested first so that bytes 4 and 7 exist when they are read and the fixed cuts
    // below stay inside the text.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return {};
    const std::string_view text = date;
    // A field without digits reads as 0, so "2025-xx-01" is refused by the month test below,
    // whereas a year without digits passes as 0.
    const int year = leadingNumber(text.substr(0, 4));
    const int month = leadingNumber(text.substr(5, 2));
    const int day = leadingNumber(text.substr(8, 2));
    // This test also protects the table lookups, since month - 1 must lie in 0 to 11.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return {};

    // Only the first day takes the ordinal ending: day 2 gives "2 mars 2025".
    if (language == 1)
        return std::to_string(day) + (day == 1 ? "er " : " ") + frenchMonths[month - 1] + " " + std::to_string(year);
    // The month name is wrapped in a std::string because two C strings cannot be joined with +;
    // the French line starts from std::to_string and needs no wrap.
    return std::string(englishMonths[month - 1]) + " " + std::to_string(day) + ", " + std::to_string(year);
}
} // namespace quillon
