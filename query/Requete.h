// The query of one run: metabolites, distance, files, switches and the five
// kinetic intervals, filled from the command line and then only read.
#pragma once

#include "files/Descripteur.h"
#include "query/Interrupteurs.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

enum CINETIQUE { KM = 0, KCAT = 1, PH = 2, KI = 3, IC50 = 4 };

extern const char* const NOMS_CINETIQUES[5];

// The header line by which a BKMS-react export is recognised.
extern const char* const enteteBKMS;

// A kinetic interval {min, max}; it filters only while it differs from
// {INTERVALLE_MIN, INTERVALLE_MAX}.
using Intervalle = std::pair<float, float>;
inline constexpr float INTERVALLE_MIN = -99999.0f;
inline constexpr float INTERVALLE_MAX = 99999.0f;

// True unless the pair is exactly the starting pair.
bool intervalleActif(const Intervalle& i);
// True when an active interval rejects v (v < min or v > max), each float
// bound widened to a double. A float value (Km, kcat, pH) compares as it
// would with the bounds as floats; a Ki or IC50 record value is a double.
bool horsIntervalle(const Intervalle& i, double v);

class Requete {
public:
    std::vector<std::string> entrees;
    std::vector<std::string> sorties;
    bool sortiesDefinies = false;
    int profondeur = 2;
    bool distancesInferieures = false;
    std::string fichierReactions;
    std::stringstream fluxReactions;
    bool formatBKMS = false;
    std::string fichierInhibitions;
    std::stringstream fluxInhibitions;
    std::string fichierSortie;
    bool formatMto = false;
    std::string fichierListe;
    bool inhibitionsDemandees = false;
    Intervalle intervalleKm{INTERVALLE_MIN, INTERVALLE_MAX};
    Intervalle intervalleKcat{INTERVALLE_MIN, INTERVALLE_MAX};
    Intervalle intervallePH{INTERVALLE_MIN, INTERVALLE_MAX};
    Intervalle intervalleKi{INTERVALLE_MIN, INTERVALLE_MAX};
    Intervalle intervalleIC50{INTERVALLE_MIN, INTERVALLE_MAX};
    // File line number (1-based, empty lines counted) of each line of the
    // two loaded texts, in order, so that a bad record can be named.
    std::vector<int> lignesReactions;
    std::vector<int> lignesInhibitions;
    // The data files as commandeValide opened them, kept open for the
    // loading (Descripteur.h).
    Descripteur entreeReactions;
    Descripteur entreeInhibitions;

    // The switches, by the names the stages read them under (Interrupteurs.h).
    static inline bool& _verbose = interrupteurs.verbose;
    static inline bool& _chrono = interrupteurs.chrono;
    static inline bool& _stat32 = interrupteurs.stat32;
    static inline bool& _wrong_modifier_tag = interrupteurs.wrong_modifier_tag;

    // The interval that c selects.
    Intervalle& intervalle(CINETIQUE c);
    const Intervalle& intervalle(CINETIQUE c) const;

    // Stores a distance given as exactly one of "1" to "4"; anything else
    // ends the run.
    void recupererProfondeur(const char* v);
    // Reads "min", "min:", ":max" or "min:max" into the interval of c; a bad
    // value ends the run.
    void intervalleConstante(CINETIQUE c, std::string v);
    // Sets sortiesDefinies and reports every failing check; true when none failed.
    bool commandeValide();
    // False, after one message, when an output (-o, -l) is the same file as
    // an input (-br, -bi) or as the other output: writing it would destroy
    // the other. Nothing is compared when -o is NULL, as nothing is written.
    bool sortiesDistinctes() const;
    // Writes the help text to standard output and ends the run with status 0,
    // or with status 1 after one line on standard error when standard output
    // failed.
    [[noreturn]] static void afficher_aide(const char* chemin);
    static std::string texteAide(const std::string& chemin);
    // Prints the query on standard error. No stage of a run calls it (uncalled/operations.cpp).
    void affichage_param() const;

    // Loads the reactions file ("reactions") or the inhibitions file (any
    // other type), plain or gzip, into its text: lines ended by "\n", "\r\n"
    // or a lone "\r", empty lines dropped, a BKMS-react export converted to
    // the nine-column layout. It reads the file that commandeValide opened,
    // or opens the path when none was. A file that cannot be read ends the run;
    // memory exhaustion throws std::bad_alloc, never leaving a cut text.
    void decompression(std::string type);
    // Writes one side of a BKMS-react equation as a reactions-file column,
    // closing tab included: "2 ATP" becomes "2|ATP", terms joined by "-+-".
    void traitement_substrats_produits_BKMS(const std::vector<std::string>& items, std::stringstream* out);

private:
    // The text of a BKMS-react export in the nine-column layout, its header
    // line left out; the number of each line kept goes to lignes.
    std::string convertirBKMS(const std::string& texte, std::vector<int>& lignes);
    // Appends one BKMS-react line (as read), converted, to charge; false when
    // the line was reported as a format error and skipped.
    bool convertirLigneBKMS(const std::string& ligne, int compteurFormat, std::string& charge);
};
