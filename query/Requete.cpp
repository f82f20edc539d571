#include "query/Requete.h"

#include "output/FichierSortie.h"
#include "records/fonctions.h"
#include "query/FinExecution.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <vector>

using std::string;

const char* const NOMS_CINETIQUES[5] = {"Km", "Kcat", "pH", "Ki", "IC50"};


void terminer(int statut)
{
    throw FinExecution{statut};
}

bool intervalleActif(const Intervalle& i)
{
    return !(i.first == INTERVALLE_MIN && i.second == INTERVALLE_MAX);
}

bool horsIntervalle(const Intervalle& i, float v)
{
    return intervalleActif(i) && (v < i.first || v > i.second);
}

Intervalle& Requete::intervalle(CINETIQUE c)
{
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
    return const_cast<Requete*>(this)->intervalle(c);
}

void Requete::recupererProfondeur(const char* v)
{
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
    if (!valide) {
        std::cerr << "/!\\ Invalid value for " << NOMS_CINETIQUES[c] << " '" << v << std::endl;
        terminer(1);
    }
    intervalle(c) = lu;
}

namespace {

bool lisible(const string& chemin)
{
    std::FILE* f = std::fopen(chemin.c_str(), "r");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

bool Requete::commandeValide()
{
    bool valide = true;
    auto echec = [&](const string& message) {
        std::cerr << message;
        valide = false;
    };
    if (entrees.empty())
        echec("- Missing input metabolites\n");
    sortiesDefinies = !sorties.empty();
    if (!sortiesDefinies && profondeur > 2)
        echec("- The distance can't exceed 2 if there are no outputs to search for.\n");
    if (!lisible(fichierReactions))
        echec("- The enzymatic reaction file : " + fichierReactions + " is not accessible\n");
    if (inhibitionsDemandees && !lisible(fichierInhibitions))
        echec("- The enzymatic inhibition file : " + fichierInhibitions + " is not accessible\n");
    if (fichierSortie.empty())
        echec("- The output file must be defined\n");
    static const char* const noms[5] = {"Km", "kcat", "pH", "Ki", "IC50"};
    for (CINETIQUE c : {KM, KCAT, PH, KI, IC50}) {
        const Intervalle& i = intervalle(c);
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
        const string& nom;
        const char* role;
    };
    std::vector<Fichier> sorties{{fichierSortie, "The output file "}};
    if (!fichierListe.empty())
        sorties.push_back({fichierListe, "The list file "});
    std::vector<Fichier> entrees{{fichierReactions, "the enzymatic reaction file "}};
    if (inhibitionsDemandees)
        entrees.push_back({fichierInhibitions, "the enzymatic inhibition file "});
    for (const Fichier& s : sorties)
        for (const Fichier& e : entrees)
            if (memeFichier(s.nom, e.nom)) {
                std::cerr << "- " << s.role << s.nom << " is the same file as " << e.role << e.nom
                          << ": nothing was written" << std::endl;
                return false;
            }
    if (sorties.size() == 2 && memeFichier(fichierSortie, fichierListe)) {
        std::cerr << "- The output file " << fichierSortie << " and the list file " << fichierListe
                  << " are the same file: nothing was written" << std::endl;
        return false;
    }
    return true;
}

string Requete::texteAide(const string& chemin)
{
    const string entree(2, ' ');
    const string suite(17, ' ');
    string t;
    auto ligne = [&t](const string& texte) {
        t += texte;
        t += '\n';
    };
    ligne(chemin);
    ligne("");
    ligne("This program searches in a list of enzymatic reactions for those that link");
    ligne("input metabolites to output metabolites. It can also search for all");
    ligne("reactions consuming a list of input metabolites");
    ligne("");
    ligne("Usage:");
    ligne("======");
    ligne("- search reactions that connect input metabolites to output metabolites");
    ligne(chemin + " -in <inputs> -out <outputs> -br <reactions file> -bi <inhibitions file> \\");
    ligne("   -o <output file> [OPTIONS]");
    ligne("");
    ligne("- search for reactions that consume input metabolites");
    ligne(chemin + " -in <inputs> -br <reactions file> -bi <inhibitions file> \\");
    ligne("   -o <output file> [OPTIONS]");
    ligne("");
    ligne("Mandatory parameters:");
    ligne("=====================");
    ligne(entree + "-in            input metabolites, separated by ';'");
    ligne(suite + "-in \"i1;i2\"");
    ligne(entree + "-o             output file containing the reactions found, in SBML format");
    ligne(suite + "-o <output file>");
    ligne(entree + "-br            file containing enzymatic reactions");
    ligne(suite + "-br <enzymatic reactions file>");
    ligne(entree + "-bi            file containing enzymatic inhibitions");
    ligne(suite + "-bi <enzymatic inhibitions file>");
    ligne("");
    ligne("Options:");
    ligne("========");
    ligne(entree + "-out           output metabolites, separated by ';'");
    ligne(suite + "-out \"o1;o2\"");
    ligne(entree + "-d             distance, in number of reaction, between intput and output");
    ligne(suite + "metabolites. 1 <= distance <= 4");
    ligne(suite + "  -default: 2");
    ligne(entree + "-sd            Search for reactions also at distances smaller than d");
    ligne(entree + "-km            filter on Km values by defining an interval (values in mM)");
    ligne(suite + "-km \"min:max\"");
    ligne(entree + "-kcat          filter on kcat values by defining an interval");
    ligne(suite + "-kcat \"min:max\"");
    ligne(entree + "-ph            filter on pH values by defining an interval");
    ligne(suite + "-ph \"min:max\"");
    ligne(entree + "-ki            filter on Ki values by defining an interval (values in mM)");
    ligne(suite + "-ki \"min:max\"");
    ligne(entree + "-ic50          filter on IC50 values by defining an interval (values in mM)");
    ligne(suite + "-ic50 \"min:max\"");
    ligne(entree + "-l             generate a file in TSV format containing the list of");
    ligne(suite + "reactions found");
    ligne(suite + "-l <file>");
    ligne(entree + "-ec            use EC numbers rather than enzyme names");
    ligne("");
    ligne(entree + "-h, --help     print this help");
    ligne(entree + "-v, --verbose  print informations during the execution");
    return t;
}

void Requete::afficher_aide(const char* chemin)
{
    std::cout << texteAide(chemin) << std::endl;
    terminer(0);
}

