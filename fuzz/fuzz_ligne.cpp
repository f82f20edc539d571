// One reactions line and one inhibitions line, read as records.
//
// Input: the reactions line, then a NUL byte or a line feed, then the
// inhibitions line (cut at its own first NUL or line feed, as a data line
// never holds either).
//
// Properties:
// - each line gives a record or throws ErreurLecture with one of the
//   messages of its reader, which quotes the offending piece of that line;
// - a reaction written by the -l list writer reads back, without error, as
//   the same reaction: same EC number, enzyme, qualifier, direction, the
//   same substrate and product names in the same order, and the same
//   kinetic values up to the six significant digits of the list;
// - a pH range is held as a value between its two ends.
#include "fuzz/commun.h"

#include "output/ecritureReseau.h"
#include "records/ErreurLecture.h"
#include "records/Inhibiteur.h"
#include "records/Reaction.h"
#include "records/fonctions.h"

#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using std::string;
using std::vector;

namespace {

const uint8_t* gDonnees;
size_t gTaille;

[[noreturn]] void viole(const char* classe, const string& detail)
{
    fuzz::echec("fuzz_ligne", classe, detail, gDonnees, gTaille);
}

bool commencePar(const string& s, const string& prefixe)
{
    return s.compare(0, prefixe.size(), prefixe) == 0;
}

bool contient(const vector<string>& v, const string& s)
{
    for (const string& x : v)
        if (x == s)
            return true;
    return false;
}

// The text between the quotes of "<prefixe>'<texte>'", when message has that form.
bool citation(const string& message, const string& prefixe, string& texte)
{
    if (!commencePar(message, prefixe + "'") || message.size() < prefixe.size() + 2 || message.back() != '\'')
        return false;
    texte = message.substr(prefixe.size() + 1, message.size() - prefixe.size() - 2);
    return true;
}

const char* const MESSAGE_PH = "Problem with one of the pH values in the file containing enzymatic reactions";

// The failure of a reactions line must name what is wrong in that line.
void verifierErreurReaction(const vector<string>& champs, const ErreurLecture& e)
{
    const string m = e.what();
    if (m == MESSAGE_PH) {
        if (!e.messageComplet())
            viole("message-reaction", "the pH message is not flagged as a message of its own");
        if (champs.size() < 9)
            viole("message-reaction", "pH message for a line of " + std::to_string(champs.size()) + " fields");
        const size_t n = split(champs[8], '-').size();
        if (n == 1 || n == 2)
            viole("message-reaction",
                  "pH message for the pH column '" + fuzz::visible(champs[8]) + "' of " + std::to_string(n)
                      + " pieces");
        return;
    }
    if (e.messageComplet())
        viole("message-reaction", "line message flagged as complete: " + fuzz::visible(m));
    string cite;
    if (commencePar(m, "expected 9 tab-separated fields, found ")) {
        if (m != "expected 9 tab-separated fields, found " + std::to_string(champs.size()) || champs.size() >= 9)
            viole("message-reaction",
                  "wrong field count message '" + fuzz::visible(m) + "' for " + std::to_string(champs.size())
                      + " fields");
        return;
    }
    if (champs.size() < 9)
        viole("message-reaction",
              "line of " + std::to_string(champs.size()) + " fields failed with '" + fuzz::visible(m) + "'");
    if (citation(m, "invalid stoichiometric coefficient ", cite)) {
        bool trouve = false;
        for (int colonne : {3, 4})
            for (const string& terme : split(champs[static_cast<size_t>(colonne)], string("-+-")))
                if (terme.find('|') != string::npos && terme.substr(0, terme.find('|')) == cite)
                    trouve = true;
        if (!trouve)
            viole("message-reaction",
                  "coefficient message quotes '" + fuzz::visible(cite) + "', which is no coefficient of the line");
        return;
    }
    const struct {
        const char* prefixe;
        size_t colonne;
        char separateur;
    } valeurs[] = {{"invalid Km value ", 6, ';'}, {"invalid kcat value ", 7, ';'}, {"invalid pH value ", 8, '-'}};
    for (const auto& v : valeurs) {
        if (citation(m, v.prefixe, cite)) {
            if (!contient(split(champs[v.colonne], v.separateur), cite))
                viole("message-reaction",
                      string("message '") + fuzz::visible(m) + "' quotes no piece of column "
                          + std::to_string(v.colonne));
            return;
        }
    }
    viole("message-reaction", "unknown reactions line message '" + fuzz::visible(m) + "'");
}

void verifierErreurInhibition(const vector<string>& champs, const ErreurLecture& e)
{
    const string m = e.what();
    if (e.messageComplet())
        viole("message-inhibition", "inhibitions line message flagged as complete: " + fuzz::visible(m));
    string cite;
    if (commencePar(m, "expected 5 tab-separated fields, found ")) {
        if (m != "expected 5 tab-separated fields, found " + std::to_string(champs.size()) || champs.size() == 5)
            viole("message-inhibition",
                  "wrong field count message '" + fuzz::visible(m) + "' for " + std::to_string(champs.size())
                      + " fields");
        return;
    }
    if (champs.size() != 5)
        viole("message-inhibition",
              "inhibitions line of " + std::to_string(champs.size()) + " fields failed with '" + fuzz::visible(m)
                  + "'");
    if (citation(m, "invalid Ki value ", cite)) {
        if (cite != champs[3])
            viole("message-inhibition", "Ki message does not quote the Ki column: " + fuzz::visible(m));
        return;
    }
    if (citation(m, "invalid IC50 value ", cite)) {
        if (cite != champs[4])
            viole("message-inhibition", "IC50 message does not quote the IC50 column: " + fuzz::visible(m));
        return;
    }
    viole("message-inhibition", "unknown inhibitions line message '" + fuzz::visible(m) + "'");
}

// Equal as the list keeps them: six significant digits, "?" for a missing value.
bool memeValeur(float lue, float relue)
{
    if (std::isnan(lue) || std::isnan(relue))
        return std::isnan(lue) && std::isnan(relue);
    if (std::isinf(lue) || std::isinf(relue))
        return lue == relue;
    const double a = lue;
    const double b = relue;
    return std::fabs(a - b) <= 1e-5 * std::fmax(std::fabs(a), std::fabs(b)) + 1e-300;
}

string valeurs(const ListeValeurs& v)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << std::setprecision(9);
    for (size_t k = 0; k < v.size(); ++k)
        s << (k > 0 ? " " : "") << static_cast<double>(v[k]);
    return s.str();
}

string noms(const ListeNoms& v)
{
    string s = "{";
    for (const Nom& x : v) {
        s += '[';
        s += fuzz::visible(x.texte());
        s += ']';
    }
    return s + "}";
}

// Values that the list cannot give back, by its format: six significant
// digits may round a value just above the smallest normal float below it,
// where reading fails as out of range; and a pH below 0.0001 or below zero
// is written with a "-" that reads as a range. No real Km, kcat or pH lies
// there.
bool horsDuFormatDeLaListe(const Reaction& r)
{
    auto minuscule = [](float v) { return v != 0.0f && std::fabs(v) < 1.0001f * std::numeric_limits<float>::min(); };
    for (const ListeValeurs* valeurs : {&r.km, &r.kcat, &r.ph})
        for (float v : *valeurs)
            if (minuscule(v))
                return true;
    for (float v : r.ph)
        if (v < 0.0f || (v != 0.0f && std::fabs(v) < 1e-4f))
            return true;
    return false;
}

void verifierRelecture(const Reaction& r)
{
    if (horsDuFormatDeLaListe(r))
        return;
    string fichier = fuzz::chemin("liste.tsv");
    if (!ecritureListeReaction({const_cast<Reaction*>(&r)}, fichier))
        viole("liste-ecriture", "the list writer failed on a writable file");
    string ecrit;
    if (!fuzz::lireFichier(fichier, ecrit))
        viole("liste-ecriture", "the list file is missing");
    if (ecrit.empty() || ecrit.back() != '\n' || ecrit.find('\n') != ecrit.size() - 1)
        viole("liste-ecriture", "the list of one reaction is not one line: " + fuzz::visible(ecrit));
    const string ligne = ecrit.substr(0, ecrit.size() - 1);
    try {
        const Reaction relue(split(ligne, '\t'));
        auto ecart = [&](const char* classe, const string& quoi, const string& avant, const string& apres) {
            viole(classe,
                  "the list line '" + fuzz::visible(ligne) + "' reads back with other " + quoi + ": " + avant
                      + " became " + apres);
        };
        if (relue.numeroEC != r.numeroEC)
            ecart("relecture-champs", "EC number", fuzz::visible(r.numeroEC.texte()), fuzz::visible(relue.numeroEC.texte()));
        if (relue.nomEnzyme != r.nomEnzyme)
            ecart("relecture-champs", "enzyme name", fuzz::visible(r.nomEnzyme.texte()), fuzz::visible(relue.nomEnzyme.texte()));
        if (relue.contexte != r.contexte)
            ecart("relecture-champs", "qualifier", fuzz::visible(r.contexte.texte()), fuzz::visible(relue.contexte.texte()));
        if (relue.reversible != r.reversible)
            ecart("relecture-champs", "direction", r.reversible ? "r" : "?", relue.reversible ? "r" : "?");
        if (relue.substrats != r.substrats)
            ecart("relecture-noms", "substrates", noms(r.substrats), noms(relue.substrats));
        if (relue.produits != r.produits)
            ecart("relecture-noms", "products", noms(r.produits), noms(relue.produits));
        const struct {
            const char* quoi;
            const ListeValeurs& avant;
            const ListeValeurs& apres;
        } colonnes[] = {{"Km values", r.km, relue.km}, {"kcat values", r.kcat, relue.kcat}, {"pH", r.ph, relue.ph}};
        for (const auto& c : colonnes) {
            bool egales = c.avant.size() == c.apres.size();
            for (size_t k = 0; egales && k < c.avant.size(); ++k)
                egales = memeValeur(c.avant[k], c.apres[k]);
            if (!egales)
                ecart("relecture-valeurs", c.quoi, valeurs(c.avant), valeurs(c.apres));
        }
    } catch (const ErreurLecture& e) {
        const bool coefficient = string(e.what()).rfind("invalid stoichiometric coefficient", 0) == 0;
        viole(coefficient ? "relecture-coefficient" : "relecture-illisible",
              "the list line '" + fuzz::visible(ligne)
                  + "' written for a read reaction cannot be read back: " + fuzz::visible(e.what()));
    }
}

// A pH range "a-b" is held as its midpoint, which lies between a and b.
void verifierMilieuPH(const string& colonne, const Reaction& r)
{
    const vector<string> bornes = split(colonne, '-');
    if (bornes.size() != 2 || r.ph.size() != 1)
        return;
    const float a = std::strtof(bornes[0].c_str(), nullptr);
    const float b = std::strtof(bornes[1].c_str(), nullptr);
    if (std::isnan(a) || std::isnan(b))
        return;
    const float m = r.ph[0];
    if (!(m >= std::fmin(a, b) && m <= std::fmax(a, b)))
        viole("ph-milieu",
              "the pH range '" + fuzz::visible(colonne) + "' is held as " + valeurs(r.ph) + ", outside the range");
}

void verifier(const uint8_t* donnees, size_t taille)
{
    const std::string_view entree(reinterpret_cast<const char*>(donnees), taille);
    const size_t coupure = entree.find_first_of(std::string_view("\0\n", 2));
    const string ligneReaction(entree.substr(0, coupure));
    string ligneInhibition;
    if (coupure != std::string_view::npos) {
        const std::string_view reste = entree.substr(coupure + 1);
        ligneInhibition = string(reste.substr(0, reste.find_first_of(std::string_view("\0\n", 2))));
    }

    const vector<string> champsReaction = split(ligneReaction, '\t');
    try {
        const Reaction r(champsReaction);
        verifierMilieuPH(champsReaction[8], r);
        verifierRelecture(r);
    } catch (const ErreurLecture& e) {
        verifierErreurReaction(champsReaction, e);
    }

    const vector<string> champsInhibition = split(ligneInhibition, '\t');
    try {
        const Inhibiteur i = Inhibiteur::lireLigne(champsInhibition);
        if (i.numeroEC != champsInhibition[0] || i.contexte != champsInhibition[1] || i.nom != champsInhibition[2])
            viole("inhibition-champs",
                  "an inhibition record does not hold the EC number, qualifier and name of its line");
    } catch (const ErreurLecture& e) {
        verifierErreurInhibition(champsInhibition, e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    gDonnees = donnees;
    gTaille = taille;
    fuzz::reinitialiserOptions();
    try {
        verifier(donnees, taille);
    } catch (const fuzz::ProprieteToleree&) {
    }
    return 0;
}
