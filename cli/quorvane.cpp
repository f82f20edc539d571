/*
 * Runs the program from the command line. Each argument is matched against a table of options and
 * applied to a Requete, which is then checked and has its data files decompressed before the
 * search. The search result takes one of three routes: a -stat report, processing toward the
 * requested outputs, or keeping every reaction reached from the inputs. The reactions kept are
 * written as a list and as a network file, unless the output name is NULL. executer wraps the
 * whole run and turns each early end and each escaped exception into an exit status.
 */
#include "cli/quorvane.h"

#include "output/ecritureReseau.h"
#include "records/arguments.h"
#include "query/FinExecution.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "search/Statistiques.h"
#include "join/Traitement.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

namespace {

// One option: its exact spelling, whether it takes the next argument as its value, and the
// function that applies it to the query.
struct Option {
    const char* nom;
    bool avecValeur;
    void (*effet)(Requete&, const char*);
};

// Options are matched by exact spelling, so aliases such as -v and --verbose are separate entries
// with the same effect. Some effects set static Requete flags or use_ec_number rather than fields
// of the query passed in.
const Option OPTIONS[] = {
    {"-in", true, [](Requete& r, const char* v) { split_param(v, r.entrees); }},
    {"-out", true, [](Requete& r, const char* v) { split_param(v, r.sorties); }},
    {"-d", true, [](Requete& r, const char* v) { r.recupererProfondeur(v); }},
    {"-sd", false, [](Requete& r, const char*) { r.distancesInferieures = true; }},
    {"--smaller-distance", false, [](Requete& r, const char*) { r.distancesInferieures = true; }},
    {"-br", true, [](Requete& r, const char* v) { r.fichierReactions = v; }},
    {"-bi", true, [](Requete& r, const char* v) {
         // -bi names the file and also turns on the inhibition decompression in deroulement,
         // whereas -br only names its file.
         r.fichierInhibitions = v;
         r.inhibitionsDemandees = true;
     }},
    {"-km", true, [](Requete& r, const char* v) { r.intervalleConstante(KM, v); }},
    {"-kcat", true, [](Requete& r, const char* v) { r.intervalleConstante(KCAT, v); }},
    {"-ph", true, [](Requete& r, const char* v) { r.intervalleConstante(PH, v); }},
    {"-ki", true, [](Requete& r, const char* v) { r.intervalleConstante(KI, v); }},
    {"-ic50", true, [](Requete& r, const char* v) { r.intervalleConstante(IC50, v); }},
    {"-o", true, [](Requete& r, const char* v) { r.fichierSortie = v; }},
    {"-mto", false, [](Requete& r, const char*) { r.formatMto = true; }},
    {"-l", true, [](Requete& r, const char* v) { r.fichierListe = v; }},
    {"-v", false, [](Requete&, const char*) { Requete::_verbose = true; }},
    {"--verbose", false, [](Requete&, const char*) { Requete::_verbose = true; }},
    {"-wmt", false, [](Requete&, const char*) { Requete::_wrong_modifier_tag = true; }},
    {"-chrono", false, [](Requete&, const char*) { Requete::_chrono = true; }},
    {"-ec", false, [](Requete&, const char*) { use_ec_number = true; }},
    {"-stat", false, [](Requete&, const char*) { Requete::_stat32 = true; }},
};

// Scans the table in order with strcmp and gives nullptr for any argument that is not in it.
const Option* trouverOption(const char* argument)
{
    for (const Option& o : OPTIONS)
        if (std::strcmp(o.nom, argument) == 0)
            return &o;
    return nullptr;
}

// Reads steady_clock, so elapsed times do not move when the wall clock is changed.
std::int64_t lireHorloge()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Gives whole milliseconds, truncated: 2,999,999 ns elapsed gives 2.
std::int64_t millisecondesDepuis(std::int64_t debut)
{
    return (lireHorloge() - debut) / 1000000;
}

int deroulement(int argc, char** argv)
{
    Requete requete;
    // Help is looked for in every argument before any parsing, and is also shown when there are no
    // arguments. The program name is empty when argc is 0.
    if (argc <= 1 || index(argv, argc, "-h") != -1 || index(argv, argc, "--help") != -1)
        Requete::afficher_aide(argc >= 1 ? argv[0] : "");
    lectureOptions(requete, argc, argv);
    // Both checks run after every option has been read, so the order of options on the command
    // line does not matter to them.
    if (!requete.commandeValide() || !requete.sortiesDistinctes())
        terminer(1);
    requete.decompression("reactions");
    if (requete.inhibitionsDemandees)
        requete.decompression("inhibitions");

    // Timing starts after decompression, so the reported times cover only the search and what
    // follows it.
    const std::int64_t debut = lireHorloge();
    if (Requete::_verbose)
        std::cerr << "-> Searching for reactions and inhibitions" << std::endl;
    Recherche recherche(requete);
    Traitement traitement;
    bool rapportEcrit = true;
    if (Requete::_stat32) {
        // In this branch the time is printed before the report, and only when both -chrono and -v
        // are set. The other branches print it after their work whenever -v is set.
        if (Requete::_chrono && Requete::_verbose)
            std::cerr << "Time (ms) = " << millisecondesDepuis(debut) << std::endl;
        // The report is this run's result: one that standard error could
        // not take is a failure, which only the status can tell.
        rapportEcrit = comptage_metabolites_intermediaires(recherche);
    } else if (requete.sortiesDefinies) {
        if (Requete::_verbose)
            std::cerr << "    -> Processing of reactions found" << std::endl;
        traitement = Traitement(recherche);
        if (Requete::_verbose)
            std::cerr << "\n\nTime (ms) = " << millisecondesDepuis(debut) << std::endl;
    } else {
        // Without outputs, every reaction of every input level is kept. The pointers lead into
        // recherche, so its levels must not change size while they are in use.
        for (std::vector<Reaction>& niveau : recherche.niveauxEntrees)
            for (Reaction& r : niveau)
                traitement.reactionsReseau.push_back(&r);
        if (Requete::_verbose)
            std::cerr << "\n\nTime (ms) = " << millisecondesDepuis(debut) << std::endl;
    }

    // Only the -stat branch can set this to 1 before the writes.
    int statut = rapportEcrit ? 0 : 1;
    if (requete.fichierSortie != "NULL") {
        // A list that cannot be written does not stop the network file, but
        // the run then reports its failure through the exit status.
        if (!requete.fichierListe.empty() && !ecritureListeReaction(traitement.reactionsReseau, requete.fichierListe))
            statut = 1;
        if (requete.formatMto)
            ecritureReseau_mto(traitement.reactionsReseau, requete.fichierSortie);
        else
            ecritureReseau_xml(traitement.reactionsReseau, requete.fichierSortie, interrupteurs);
    }
    return statut;
}

} // namespace

void lectureOptions(Requete& requete, int argc, char** argv)
{
    // Arguments are applied left to right, so for -o, -br, -bi or -l the last occurrence wins.
    for (int i = 1; i < argc; ++i) {
        const Option* option = trouverOption(argv[i]);
        if (option == nullptr) {
            std::cerr << "error: Parameter: " << argv[i] << " does not exist\n"
                      << "To display help, use the -h parameter\n";
            terminer(1);
        }
        const char* valeur = nullptr;
        if (option->avecValeur) {
            if (i + 1 >= argc) {
                std::cerr << "- missing value for " << option->nom << "\n";
                terminer(1);
            }
            // The next argument is taken whatever it looks like: -o -v sets the output file to
            // "-v", and -v itself is not applied.
            valeur = argv[++i];
        }
        // valeur stays null for options that take no value.
        option->effet(requete, valeur);
    }
}

int executer(int argc, char** argv)
{
    // A write past the file-size limit (ulimit -f) then fails with EFBIG,
    // which the outputs report as any failed write, removing their temporary
    // file, instead of the signal ending the process with no word.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return deroulement(argc, argv);
    } catch (const FinExecution& fin) {
        return fin.statut;
    } catch (const std::bad_alloc&) {
        std::cerr << "/!\\ Out of memory" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "/!\\ Unexpected error: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "/!\\ Unexpected error" << std::endl;
    }
    // Every caught failure other than FinExecution ends with status 1.
    return 1;
}
