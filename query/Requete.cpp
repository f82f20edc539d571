/*
 * Fills and checks the query of one run from the command line. recupererProfondeur and
 * intervalleConstante each store one option and end the run through terminer on a bad value.
 * commandeValide then reports every failing check before it answers, and it opens the data files
 * that the loading later reads. sortiesDistinctes refuses an output that would overwrite an input
 * or the other output. The two intervalle overloads map a CINETIQUE value to one of the five
 * interval fields, so loops and messages can reach the fields by index.
 */
#include "query/Requete.h"

#include "files/CibleSortie.h"
#include "records/fonctions.h"
#include "query/FinExecution.h"

#include <iostream>
#include <stdexcept>
#include <string_view>
#include <vector>

using std::string;

// Indexed by CINETIQUE value (KM = 0 to IC50 = 4); it names the kinetic constant in the error
// message of intervalleConstante.
const char* const NOMS_CINETIQUES[5] = {"Km", "Kcat", "pH", "Ki", "IC50"};

bool intervalleActif(const Intervalle& i)
{
    // Example: {-99999, 99999} is inactive, while {0, 99999}, with only its minimum changed, is
    // active.
    return !(i.first == INTERVALLE_MIN && i.second == INTERVALLE_MAX);
}

bool horsIntervalle(const Intervalle& i, double v)
{
    // Both bounds are inclusive. With {1, 5}, v = 0.5 is rejected and v = 5 is kept. An inactive
    // interval rejects nothing, even a value beyond ±99999.
    return intervalleActif(i) && (v < static_cast<double>(i.first) || v > static_cast<double>(i.second));
}

Intervalle& Requete::intervalle(CINETIQUE c)
{
    // IC50 leaves the switch and reaches the final return, and so does any other value of c; no
    // path ends without a reference.
    switch (c) {
    case KM: return intervalleKm;
    case KCAT: return intervalleKcat;
    case PH: return intervallePH;
    case KI: return intervalleKi;
    case IC50: break;
    }
    return intervalleIC50;
}

const Intervalle& Requete::intervalle(CINETIQUE c) const
{
    // Reuses the non-const overload. The result goes back as a const reference, so nothing is
    // written through it.
    return const_cast<Requete*>(this)->intervalle(c);
}

void Requete::recupererProfondeur(const char* v)
{
    // Only a single character from '1' to '4' followed by the terminator passes, so "04", "2 " and
    // "5" fail. For "", v[0] is already the terminator and v[1] is never read.
    if (v[0] >= '1' && v[0] <= '4' && v[1] == '\0') {
        profondeur = v[0] - '0';
        return;
    }
    std::cerr << "Invalid distance value: " << v << "\n";
    terminer(1);
}

void Requete::intervalleConstante(CINETIQUE c, string v)
{
    const auto champs = split(v, ':');
    // Starts from the current interval, so a bound that is not given keeps its value. "3" sets the
    // minimum to 3 and keeps the maximum; ":7" keeps the minimum and sets the maximum to 7.
    Intervalle lu = intervalle(c);
    bool valide = false;
    try {
        if (champs.size() == 1 && estFloat(champs[0])) {
            lu.first = std::stof(champs[0]);
            valide = true;
        } else if (champs.size() == 2 && (champs[0].empty() || estFloat(champs[0]))
                   && estFloat(champs[1])) {
            if (!champs[0].empty())
                lu.first = std::stof(champs[0]);
            lu.second = std::stof(champs[1]);
            valide = true;
        }
    } catch (const std::out_of_range&) {
        // A float too small to represent: report it like any other bad value.
        valide = false;
    }
    // This checks only that the text is well formed. A minimum above the maximum, as in "5:2",
    // passes here and is reported later by commandeValide.
    if (!valide) {
        std::cerr << "/!\\ Invalid value for " << NOMS_CINETIQUES[c] << " '" << v << std::endl;
        terminer(1);
    }
    // The interval is written back only after every field has parsed.
    intervalle(c) = lu;
}

bool Requete::commandeValide()
{
    // echec records a failure and goes on, so one run lists every failing check rather than only
    // the first.
    bool valide = true;
    auto echec = [&](const string& message) {
        std::cerr << message;
        valide = false;
    };
    if (entrees.empty())
        echec("- Missing input metabolites\n");
    // Other code that reads sortiesDefinies depends on this call having run first.
    sortiesDefinies = !sorties.empty();
    // Example: -d 3 with no -out fails here, and so does -d 4.
    if (!sortiesDefinies && profondeur > 2)
        echec("- The distance can't exceed 2 if there are no outputs to search for.\n");
    // Each data file stays open for the loading, which reads it from there.
    if (!entreeReactions.ouvrir(fichierReactions.c_str()))
        echec("- The enzymatic reaction file : " + fichierReactions + " is not accessible\n");
    // The inhibitions file is opened, and so checked, only when inhibitionsDemandees is set.
    if (inhibitionsDemandees && !entreeInhibitions.ouvrir(fichierInhibitions.c_str()))
        echec("- The enzymatic inhibition file : " + fichierInhibitions + " is not accessible\n");
    if (fichierSortie.empty())
        echec("- The output file must be defined\n");
    // Same order as CINETIQUE, spelled as in the option texts ("kcat").
    static const char* const noms[5] = {"Km", "kcat", "pH", "Ki", "IC50"};
    for (CINETIQUE c : {KM, KCAT, PH, KI, IC50}) {
        const Intervalle& i = intervalle(c);
        // The starting pair {-99999, 99999} always passes. A given pair such as {5, 2} fails.
        if (i.first > i.second)
            echec(string("- the minimum ") + noms[c] + " value cannot be greater than the maximum value\n");
    }
    return valide;
}

bool Requete::sortiesDistinctes() const
{
    if (fichierSortie == "NULL")
        return true;
    // A file of the command line and how the message names its role.
    struct Fichier {
        // Refers to the member strings; it lives only as long as this call.
        const string& nom;
        const char* role;
    };
    std::vector<Fichier> sorties{{fichierSortie, "The output file "}};
    if (!fichierListe.empty())
        sorties.push_back({fichierListe, "The list file "});
    std::vector<Fichier> entrees{{fichierReactions, "the enzymatic reaction file "}};
    if (inhibitionsDemandees)
        entrees.push_back({fichierInhibitions, "the enzymatic inhibition file "});
    // Every output is compared with every input. The first match prints one message and returns,
    // so at most one conflict is reported.
    for (const Fichier& s : sorties)
        for (const Fichier& e : entrees)
            if (memeFichier(s.nom, e.nom)) {
                std::cerr << "- " << s.role << s.nom << " is the same file as " << e.role << e.nom
                          << ": nothing was written" << std::endl;
                return false;
            }
    // The two outputs are compared only when -l was given.
    if (sorties.size() == 2 && memeFichier(fichierSortie, fichierListe)) {
        std::cerr << "- The output file " << fichierSortie << " and the list file " << fichierListe
                  << " are the same file: nothing was written" << std::endl;
        return false;
    }
    return true;
}

namespace {

// The help text, line by line; "$0" stands for the program path.
const char* const LIGNES_AIDE[] = {
    "$0",
    "",
    "This program searches in a list of enzymatic reactions for those that link",
    "input metabolites to output metabolites. It can also search for all",
    "reactions consuming a list of input metabolites",
    "",
    "Usage:",
    "======",
    "- search reactions that connect input metabolites to output metabolites",
    "$0 -in <inputs> -out <outputs> -br <reactions file> -bi <inhibitions file> \\",
    "   -o <output file> [OPTIONS]",
    "",
    "- search for reactions that consume input metabolites",
    "$0 -in <inputs> -br <reactions file> -bi <inhibitions file> \\",
    "   -o <output file> [OPTIONS]",
    "",
    "Mandatory parameters:",
    "=====================",
    "  -in            input metabolites, separated by ';'",
    "                 -in \"i1;i2\"",
    "  -o             output file containing the reactions found, in SBML format",
    "                 -o <output file>",
    "  -br            file containing enzymatic reactions",
    "                 -br <enzymatic reactions file>",
    "  -bi            file containing enzymatic inhibitions",
    "                 -bi <enzymatic inhibitions file>",
    "",
    "Options:",
    "========",
    "  -out           output metabolites, separated by ';'",
    "                 -out \"o1;o2\"",
    "  -d             distance, in number of reaction, between intput and output",
    "                 metabolites. 1 <= distance <= 4",
    "                   -default: 2",
    "  -sd            Search for reactions also at distances smaller than d",
    "  -km            filter on Km values by defining an interval (values in mM)",
    "                 -km \"min:max\"",
    "  -kcat          filter on kcat values by defining an interval",
    "                 -kcat \"min:max\"",
    "  -ph            filter on pH values by defining an interval",
    "                 -ph \"min:max\"",
    "  -ki            filter on Ki values by defining an interval (values in mM)",
    "                 -ki \"min:max\"",
    "  -ic50          filter on IC50 values by defining an interval (values in mM)",
    "                 -ic50 \"min:max\"",
    "  -l             generate a file in TSV format containing the list of",
    "                 reactions found",
    "                 -l <file>",
    "  -ec            use EC numbers rather than enzyme names",
    "",
    "  -h, --help     print this help",
    "  -v, --verbose  print informations during the execution",
};

} // namespace

string Requete::texteAide(const string& chemin)
{
    string t;
    for (const char* ligne : LIGNES_AIDE) {
        const std::string_view texte(ligne);
        // A line that starts with "$0" gets the path in place of those two characters. With chemin
        // "./q", "$0 -in <inputs> ..." becomes "./q -in <inputs> ...". Each line, even an empty
        // one, ends with "\n".
        if (texte.starts_with("$0")) {
            t += chemin;
            t += texte.substr(2);
        } else {
            t += texte;
        }
        t += '\n';
    }
    return t;
}

void Requete::afficher_aide(const char* chemin)
{
    // std::endl flushes the text, so a failed write already shows in the state of std::cout when
    // it is tested below.
    std::cout << texteAide(chemin) << std::endl;
    // A full device or a closed standard output: the help was not shown, and
    // the status must not say it was.
    if (!std::cout) {
        std::cerr << "Unable to write the help text" << std::endl;
        terminer(1);
    }
    // terminer throws even on success, so this function never returns to its caller.
    terminer(0);
}

