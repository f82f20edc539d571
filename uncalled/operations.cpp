// Operations of the records, the query, the search and the SBML writer
// that no stage of a run calls. They belong to the system all the same (the
// unit tests call them), and they are gathered here, apart from the code
// that runs, so that a reader of a stage finds only what the stage does.
#include "output/ecritureReseau.h"
#include "query/FinExecution.h"
#include "query/Requete.h"
#include "records/Inhibiteur.h"
#include "records/Reaction.h"
#include "records/arguments.h"
#include "records/fonctions.h"
#include "search/Recherche.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>

using std::string;
using std::vector;

namespace {

// The path separator of nomAbsolu_xml.
const char SEP = '/';

} // namespace

// ---- Text helpers

void split_metabolites(const char* s, vector<string>& out)
{
    string jeton;
    string blancs; // blanks seen but not yet written: they are kept only inside a token
    for (const char* p = s; *p != '\0'; ++p) {
        char c = *p;
        if (c == ' ') {
            blancs += c;
            continue;
        }
        // A '+' separates tokens only when at least one blank precedes it and a space follows it.
        // For example "A + B" gives "A" and "B", while "A+B" and "A +B" stay single tokens. If the
        // separator comes first, as in " + B", an empty token is pushed before "B".
        if (c == '+' && !blancs.empty() && p[1] == ' ') {
            out.push_back(jeton);
            jeton.clear();
            blancs.clear();
            continue;
        }
        if (c == '+') {
            // Not a separator: written at once, in front of the waiting blanks.
            jeton += c;
            continue;
        }
        // A backslash makes the next character literal, so it never acts as a blank or a
        // separator. "A \+ B" gives the single token "A + B". A backslash at the very end of the
        // string is dropped.
        if (c == '\\') {
            if (p[1] == '\0')
                break;
            c = *++p;
        }
        // Waiting blanks are written only when another character follows inside a token. This
        // drops leading and trailing blanks.
        if (!jeton.empty())
            jeton += blancs;
        blancs.clear();
        jeton += c;
    }
    if (!jeton.empty())
        out.push_back(jeton);
}

// ---- Records

Reaction::Reaction(const string& numeroEC_, const string& nomEnzyme_, const string& contexte_,
                   const vector<string>& termesSubstrats, const vector<string>& termesProduits,
                   const vector<float>& km_, const vector<float>& kcat_, const string& sens,
                   const vector<Inhibiteur>& inhibiteurs)
    : numeroEC(numeroEC_), nomEnzyme(nomEnzyme_), contexte(contexte_), reversible(sens == "r"), km(km_),
      kcat(kcat_)
{
    // The initialiser list has already set numeroEC and contexte, which StockageInhibiteur
    // compares against.
    StockageMetabolite(termesSubstrats, "substrats");
    StockageMetabolite(termesProduits, "produits");
    StockageInhibiteur(inhibiteurs);
}

void Reaction::StockageInhibiteur(const vector<Inhibiteur>& inhibiteurs)
{
    for (const Inhibiteur& i : inhibiteurs) {
        // Only inhibitors with this reaction's EC number are kept. One already stored under the
        // same context is skipped.
        if (i.numeroEC != numeroEC || i.inhibiteurConnu(inhibiteursS.copie()))
            continue;
        // An inhibitor from the reaction's own context goes to inhibiteursS. One from any other
        // context goes to inhibiteursNS once, with repeats judged on name, EC number and context.
        if (i.contexte == contexte)
            inhibiteursS.push_back(i);
        else if (!i.inhibiteurConnu(inhibiteursNS.copie()))
            inhibiteursNS.push_back(i);
    }
}

bool Inhibiteur::inhibiteurConnu(const vector<Inhibiteur>& v) const
{
    // Two inhibitors count as the same when name, EC number and context all match. An empty vector
    // gives false.
    for (const Inhibiteur& i : v)
        if (i.nom == nom && i.numeroEC == numeroEC && i.contexte == contexte)
            return true;
    return false;
}

// ---- Query

void Requete::affichage_param() const
{
    std::cerr << "The inputs:\n\t";
    for (const string& e : entrees)
        std::cerr << e << "\t";
    std::cerr << "\n";
    std::cerr << "The outputs: \n\t";
    for (const string& s : sorties)
        std::cerr << s << "\t";
    std::cerr << "\n";
    std::cerr << "Distance:\n\t" << profondeur << "\n";
    std::cerr << "SBML output file:\t" << fichierSortie << "\n";
    std::cerr << "TSV output file: \t" << fichierListe << "\n";
    std::cerr << "\n";
    if (inhibitionsDemandees)
        std::cerr << "Search for inhibition\n";
    if (distancesInferieures)
        std::cerr << "search at smaller distance\n";
    std::cerr << "\nFilters:\n";
    // The array is indexed by the enum value, so KM through IC50 must be 0 to 4 in this order.
    static const char* const titres[5] = {"KM   :\t", "Kcat :\t", "pH   :\t", "Ki   :\t", "IC50 :\t"};
    for (CINETIQUE c : {KM, KCAT, PH, KI, IC50}) {
        const Intervalle& i = intervalle(c);
        std::cerr << titres[c] << i.first << " " << i.second << "\n";
    }
}

// ---- Search

void Recherche::affichage()
{
    const int P = requete.profondeur;
    // A level the search did not produce counts as zero reactions.
    auto taille = [](const vector<vector<Reaction>>& niveaux, size_t L) {
        return L < niveaux.size() ? niveaux[L].size() : 0;
    };
    size_t nombreEntrees = 0;
    size_t nombreSorties = 0;
    // The counted levels depend on the distance. At 1 only input level 0 counts. At 2, input and
    // output level 0. At 3, input levels 0 and 1 plus output level 0. At 4, two levels of each.
    // Any other distance prints 0 for both.
    if (P >= 1 && P <= 4) {
        nombreEntrees = taille(niveauxEntrees, 0) + (P >= 3 ? taille(niveauxEntrees, 1) : 0);
        nombreSorties = P == 1 ? 0 : taille(niveauxSorties, 0) + (P == 4 ? taille(niveauxSorties, 1) : 0);
    }
    auto lignes = [](const vector<Reaction>& niveau) {
        for (const Reaction& r : niveau) {
            std::cerr << r.numeroEC << "\t";
            for (const string& s : r.substrats)
                std::cerr << s << "|";
            std::cerr << "\t";
            for (const string& p : r.produits)
                std::cerr << p << "|";
            std::cerr << std::endl;
        }
    };
    std::cerr << "Number of input reactions =" << nombreEntrees << std::endl;
    std::cerr << "- level 0" << std::endl;
    // numero is not reset, so output headings continue from the input ones. After two input
    // levels, the first output level is headed "distance 3".
    size_t numero = 0;
    for (const vector<Reaction>& niveau : niveauxEntrees) {
        std::cerr << "- profondeur " << ++numero << std::endl;
        lignes(niveau);
    }
    std::cerr << "Number of output reactions =" << nombreSorties << std::endl;
    for (const vector<Reaction>& niveau : niveauxSorties) {
        std::cerr << "- distance " << ++numero << std::endl;
        lignes(niveau);
    }
}

// ---- SBML writer

string nomAbsolu_xml(const string& chemin)
{
    string repertoire(256, '\0');
    // ERANGE means the buffer is too short, so it is doubled and the call retried. Any other
    // failure ends the run with status 1.
    while (getcwd(repertoire.data(), repertoire.size()) == nullptr) {
        if (errno != ERANGE) {
            std::cerr << "/!\\ Unable to obtain absolute path of output file" << std::flush;
            terminer(1);
        }
        repertoire.resize(repertoire.size() * 2);
    }
    // The buffer keeps its doubled size, so it is cut at the first NUL.
    repertoire.resize(repertoire.find('\0'));

    const vector<string> composants = split(chemin, SEP);
    size_t remontees = 0;
    for (const string& c : composants)
        if (c == "..")
            ++remontees;
    // A path with no ".." and at least two components, such as "out/res.xml", is returned
    // unchanged.
    if (remontees == 0 && composants.size() >= 2)
        return chemin;

    const vector<string> base = split(repertoire, SEP);
    string absolu;
    // Each ".." removes one trailing component of the working directory. The loop below skips the
    // first that many components of the path, so the ".." are expected in front. With a working
    // directory of a/b/c and a path of "../x.xml", the result is built from a, b and x.xml.
    for (size_t k = 0; k + remontees < base.size(); ++k)
        absolu += base[k] + SEP;
    for (size_t k = remontees; k < composants.size(); ++k) {
        absolu += composants[k];
        if (k + 1 < composants.size())
            absolu += SEP;
    }
    return absolu;
}
