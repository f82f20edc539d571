// The text helpers under every parsing step and every name match: cutting a
// text at a delimiter, reading numbers, comparing names ignoring letter case.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Fields of s between occurrences of d; one trailing empty field is dropped,
// so the empty text gives no field and ";a" gives an empty field then "a".
std::vector<std::string> split(const std::string& s, char d);

// Pieces of s between non-overlapping occurrences of d, found left to right;
// an empty rest after the last occurrence gives no piece.
std::vector<std::string> split(const std::string& s, std::string d);

// The first fields of a tab-separated line as split at tabs gives them
// (one empty last field dropped), and how many fields the line has.
struct ChampsLigne {
    static constexpr size_t LUS = 9;
    std::string_view champs[LUS];
    size_t nombre = 0;
};
ChampsLigne decouperLigne(std::string_view ligne);
// The same from fields that split already gave (views of them).
ChampsLigne champsDe(const std::vector<std::string>& champs);

// The one walk that cuts a text at a delimiter, under split, decouperLigne
// and the name lists of a line: gives f, in order, each piece of texte
// between occurrences of d found left to right without overlap. A piece
// between two occurrences may be empty; an empty rest after the last one
// gives no piece, and an empty d is found nowhere (a non-empty texte is one
// piece). When f returns a bool, false stops the walk, and the result is then
// false; otherwise the result is true.
template <typename F>
bool pourChaquePiece(std::string_view texte, std::string_view d, F&& f)
{
    auto donner = [&f](std::string_view piece) {
        if constexpr (std::is_same_v<std::invoke_result_t<F&, std::string_view>, bool>) {
            return f(piece);
        } else {
            f(piece);
            return true;
        }
    };
    size_t debut = 0;
    for (;;) {
        const size_t pos = d.size() == 1 ? texte.find(d[0], debut)
                         : d.empty()     ? std::string_view::npos
                                         : texte.find(d, debut);
        if (pos == std::string_view::npos)
            break;
        if (!donner(texte.substr(debut, pos - debut)))
            return false;
        debut = pos + d.size();
    }
    return debut >= texte.size() || donner(texte.substr(debut));
}

// True when the whole of s is one decimal float (optional sign, digits with
// at most one point, optional exponent) that fits a single-precision float.
bool estFloat(const std::string& s);

// True for the ten decimal digits only.
bool estNumerique(const char& c);

std::string itos(int n);

// The case folding of every comparison that ignores letter case: A-Z to
// a-z, every other byte (those above 127 included) unchanged.
inline char minuscule(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares two NUL-terminated texts with ASCII case folding only (A-Z equal
// to a-z, every other byte unchanged); 0 when equal, the sign of the first
// difference otherwise.
int comparer_sans_casse(const char* a, const char* b);

int ci_string_compare(const std::string& a, const std::string& b);

// True when some text of liste equals s ignoring case; the texts are tried in
// order and the first match ends the scan. A list is a vector or a set of
// texts, or the names of a reaction (Nom), which read as texts.
template <typename Textes = std::vector<std::string>>
bool estPresent(const std::string& s, const Textes& liste)
{
    for (const std::string& e : liste)
        if (ci_string_compare(s, e) == 0)
            return true;
    return false;
}

// True when some text of a equals some text of b ignoring case (each text of
// a against every text of b, in order, until the first match).
template <typename A = std::vector<std::string>, typename B = std::vector<std::string>>
bool elementCommun(const A& a, const B& b)
{
    for (const std::string& x : a)
        if (estPresent(x, b))
            return true;
    return false;
}

// Reads a decimal float the way the data files are read: leading white space
// skipped, the longest numeric prefix taken, the rest ignored. False when no
// character converts or the value is out of float range.
bool convertirFloat(const std::string& texte, float& valeur);
// The same for one field or piece of a data line, which must convert:
// otherwise ErreurLecture "invalid QUOI value 'PIECE'".
float lireValeur(std::string_view piece, const char* quoi);

// Reads a base-10 integer the same way (optional sign, digits, rest ignored).
// False when no digit converts or the value does not fit an int.
bool convertirEntier(const std::string& texte, int& valeur);
