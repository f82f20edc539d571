/*
 * Implements the text helpers: the split functions copy the pieces pourChaquePiece gives, the line
 * cutters keep views into their input, and numbers go through strtof or strtol with errno cleared
 * first, so that an empty or out-of-range value reports failure.
 */
#include "records/fonctions.h"

#include "records/ErreurLecture.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

using std::string;
using std::vector;

vector<string> split(const string& s, char d)
{
    vector<string> champs;
    pourChaquePiece(s, std::string_view(&d, 1), [&](std::string_view champ) { champs.emplace_back(champ); });
    return champs;
}

vector<string> split(const string& s, string d)
{
    vector<string> morceaux;
    pourChaquePiece(s, d, [&](std::string_view morceau) { morceaux.emplace_back(morceau); });
    return morceaux;
}

bool estFloat(const string& s)
{
    std::istringstream flux(s);
    // The classic locale makes '.' the decimal point whatever the global locale; noskipws makes a
    // leading blank fail, and the eof test makes trailing text fail, so 1.5x is no float.
    flux.imbue(std::locale::classic());
    flux >> std::noskipws;
    float valeur;
    flux >> valeur;
    return !flux.fail() && flux.eof();
}

bool estNumerique(const char& c)
{
    return c >= '0' && c <= '9';
}

string itos(int n)
{
    return std::to_string(n);
}

ChampsLigne champsDe(const vector<string>& champs)
{
    ChampsLigne c;
    // The views point into champs, which must outlive the result; nombre counts every field, even
    // past the nine stored.
    for (size_t k = 0; k < champs.size() && k < ChampsLigne::LUS; ++k)
        c.champs[k] = champs[k];
    c.nombre = champs.size();
    return c;
}

ChampsLigne decouperLigne(std::string_view ligne)
{
    ChampsLigne c;
    pourChaquePiece(ligne, "\t", [&c](std::string_view champ) {
        if (c.nombre < ChampsLigne::LUS)
            c.champs[c.nombre] = champ;
        ++c.nombre;
    });
    return c;
}

int comparer_sans_casse(const char* a, const char* b)
{
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    for (;; ++ua, ++ub) {
        // Read as unsigned, so a byte above 127 sorts after every ASCII byte.
        const int ca = static_cast<unsigned char>(minuscule(static_cast<char>(*ua)));
        const int cb = static_cast<unsigned char>(minuscule(static_cast<char>(*ub)));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

int ci_string_compare(const string& a, const string& b)
{
    return comparer_sans_casse(a.c_str(), b.c_str());
}

bool convertirFloat(const string& texte, float& valeur)
{
    const char* debut = texte.c_str();
    char* fin = nullptr;
    // A stale ERANGE left by an earlier call would otherwise reject a good value.
    errno = 0;
    const float lu = std::strtof(debut, &fin);
    if (fin == debut || errno == ERANGE)
        return false;
    valeur = lu;
    return true;
}

float lireValeur(std::string_view piece, const char* quoi)
{
    // A copy of its own, so that the conversion stops where the piece does.
    const string texte(piece);
    float valeur;
    if (!convertirFloat(texte, valeur))
        throw ErreurLecture(string("invalid ") + quoi + " value '" + texte + "'");
    return valeur;
}

bool convertirEntier(const string& texte, int& valeur)
{
    const char* debut = texte.c_str();
    char* fin = nullptr;
    errno = 0;
    const long lu = std::strtol(debut, &fin, 10);
    // long can be wider than int: with a 64-bit long, 3000000000 converts but is refused here.
    if (fin == debut || errno == ERANGE || lu < std::numeric_limits<int>::min()
        || lu > std::numeric_limits<int>::max())
        return false;
    valeur = static_cast<int>(lu);
    return true;
}
