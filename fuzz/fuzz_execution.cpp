// Whole runs (executer) on a fuzzed reactions file and a fuzzed inhibitions
// file, under a fixed table of queries.
//
// Input: one byte that picks the query (modulo the size of the table), then
// the reactions file, a NUL byte, and the inhibitions file (which may hold
// further NUL bytes). The files are written plain.
//
// Properties:
// - the status is 0, or 1 with a last stderr line that names a data fault:
//     "/!\ Unable to read the file PATH" (": it contains a NUL byte"),
//     "/!\ Line N of PATH: MESSAGE" with MESSAGE what reading line N of
//       that file throws, or
//     the pH message of the reactions file;
//   nothing else can fail, since every query is valid and its outputs are
//   writable;
// - a plain reactions file with an unreadable line always fails, on its
//   first unreadable line; two readable files always give status 0;
// - with status 0: the SBML file is well-formed XML whose species
//   references are declared species, with no reaction under -stat; every
//   -l line reads back as a reaction of the reactions file (same EC
//   number, enzyme, qualifier, direction and names), inside the kinetic
//   filters of the query, no fewer lines than SBML reactions, none under
//   -stat.
#include "fuzz/commun.h"

#include "records/ErreurLecture.h"
#include "records/Inhibiteur.h"
#include "records/Reaction.h"
#include "records/fonctions.h"
#include "query/Requete.h"
#include "cli/quorvane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using std::string;
using std::string_view;
using std::vector;

namespace {

const uint8_t* gDonnees;
size_t gTaille;

[[noreturn]] void viole(const char* classe, const string& detail)
{
    fuzz::echec("fuzz_execution", classe, detail, gDonnees, gTaille);
}

const char* const MESSAGE_PH = "Problem with one of the pH values in the file containing enzymatic reactions";
const char* const ENTREES = "a;atp;d-glucose;s;citrate;zinc";
const char* const SORTIES = "z;pyruvate;b;3-phospho-D-glycerate";

enum Sortie { SBML, MTO, AUCUNE };

struct Filtre {
    const char* option;
    float min;
    float max;
};

struct Question {
    vector<string> options; // besides -in, -br, -bi, -o, -l
    bool sorties;
    bool inhibitions;
    Sortie sortie;
    bool liste;
    bool stat;
    vector<Filtre> filtres;
};

const vector<Question>& questions()
{
    static const vector<Question> table = {
        // options, -out, -bi, network file, -l, -stat, filters checked on the list
        {{"-d", "2"}, true, false, SBML, true, false, {}},
        {{"-d", "4", "-sd", "-v"}, true, true, SBML, true, false, {}},
        {{"-d", "2"}, false, true, SBML, true, false, {}},
        {{"-d", "1", "-ec"}, false, false, SBML, true, false, {}},
        {{"-d", "3", "-mto"}, true, true, MTO, true, false, {}},
        {{"-stat", "-d", "3", "-sd"}, true, true, SBML, true, true, {}},
        {{"-stat", "-chrono", "-v", "-d", "2"}, false, true, AUCUNE, false, true, {}},
        {{"-d", "2", "-wmt", "-km", "0:10", "-kcat", "1:", "-ph", "5:9", "-ki", "0.1:", "-ic50", ":5"}, true, true,
         SBML, true, false, {{"-km", 0, 10}, {"-kcat", 1, INTERVALLE_MAX}, {"-ph", 5, 9}}},
        {{"-d", "1", "-ec"}, true, true, SBML, true, false, {}},
        {{"-d", "2", "-mto", "-km", ":1", "-ph", "6.5:8"}, false, false, MTO, true, false,
         {{"-km", INTERVALLE_MIN, 1}, {"-ph", 6.5f, 8}}},
        {{"-d", "3", "-sd", "-v"}, true, true, SBML, false, false, {}},
    };
    return table;
}

bool commencePar(const string& s, const string& prefixe)
{
    return s.compare(0, prefixe.size(), prefixe) == 0;
}

// What the reading of a file gives, seen from outside the program.
struct Fichier {
    string chemin;
    string contenu;
    bool texte = false; // read as text (no gzip magic number, no NUL byte)
    bool nul = false; // a NUL byte and no gzip magic number
    vector<fuzz::LigneFichier> lignes;
};

Fichier decrire(const string& chemin, string_view contenu)
{
    Fichier f;
    f.chemin = chemin;
    f.contenu = string(contenu);
    const bool magie = fuzz::magieGzip(contenu);
    f.nul = !magie && contenu.find('\0') != string_view::npos;
    f.texte = !magie && !f.nul;
    if (f.texte)
        f.lignes = fuzz::lignesFichier(contenu);
    return f;
}

struct Defaut {
    int numero;
    string message;
    bool complet;
};

std::optional<Defaut> defautReaction(const string& ligne)
{
    try {
        const Reaction r(split(ligne, '\t'));
    } catch (const ErreurLecture& e) {
        return Defaut {0, e.what(), e.messageComplet()};
    }
    return std::nullopt;
}

std::optional<Defaut> defautInhibition(const string& ligne)
{
    try {
        Inhibiteur::lireLigne(split(ligne, '\t'));
    } catch (const ErreurLecture& e) {
        return Defaut {0, e.what(), e.messageComplet()};
    }
    return std::nullopt;
}

template <typename Lire> std::optional<Defaut> premierDefaut(const Fichier& f, Lire lire)
{
    for (const fuzz::LigneFichier& l : f.lignes)
        if (auto d = lire(l.texte)) {
            d->numero = l.numero;
            return d;
        }
    return std::nullopt;
}

const fuzz::LigneFichier* ligneNumero(const Fichier& f, int numero)
{
    for (const fuzz::LigneFichier& l : f.lignes)
        if (l.numero == numero)
            return &l;
    return nullptr;
}

// Checks the last stderr line of a failed run against the data files.
void verifierEchec(const string& derniere, const Fichier& R, const Fichier& I, bool bkms,
                   const std::optional<Defaut>& defautR)
{
    const string illisible = "/!\\ Unable to read the file ";
    for (const Fichier* f : {&R, &I}) {
        if (derniere == illisible + f->chemin) {
            if (f->texte)
                viole("echec-illisible-injustifie",
                      "a text file without NUL byte is reported unreadable: " + f->chemin);
            return;
        }
        if (derniere == illisible + f->chemin + ": it contains a NUL byte") {
            if (!f->nul)
                viole("echec-nul-injustifie", "a file without NUL byte is reported to hold one: " + f->chemin);
            return;
        }
    }
    if (derniere == MESSAGE_PH) {
        if (R.texte && !bkms && (!defautR || !defautR->complet || defautR->message != MESSAGE_PH))
            viole("echec-ligne-signalee", "pH message while the first unreadable reactions line is not a pH fault");
        return;
    }
    const string prefixe = "/!\\ Line ";
    if (commencePar(derniere, prefixe)) {
        size_t p = prefixe.size();
        int numero = 0;
        while (p < derniere.size() && derniere[p] >= '0' && derniere[p] <= '9' && numero < 100000000)
            numero = numero * 10 + (derniere[p++] - '0');
        for (const Fichier* f : {&R, &I}) {
            const string milieu = " of " + f->chemin + ": ";
            if (derniere.compare(p, milieu.size(), milieu) != 0)
                continue;
            const string message = derniere.substr(p + milieu.size());
            if (f == &R) {
                if (!R.texte || bkms)
                    return;
                if (!defautR || defautR->numero != numero || defautR->message != message || defautR->complet)
                    viole("echec-ligne-signalee",
                          "the run reports line " + std::to_string(numero) + " of the reactions file ('"
                              + fuzz::visible(message) + "') and not its first unreadable line"
                              + (defautR ? " " + std::to_string(defautR->numero) + " ('"
                                         + fuzz::visible(defautR->message) + "')"
                                         : string()));
                return;
            }
            if (!I.texte)
                return;
            const fuzz::LigneFichier* ligne = ligneNumero(I, numero);
            const auto d = ligne ? defautInhibition(ligne->texte) : std::nullopt;
            if (!d || d->message != message)
                viole("echec-ligne-signalee",
                      "the run reports line " + std::to_string(numero) + " of the inhibitions file ('"
                          + fuzz::visible(message) + "'), which reads "
                          + (d ? "'" + d->message + "'" : "without error"));
            return;
        }
    }
    viole("echec-message-inattendu", "the run fails with an unexpected last line: '" + fuzz::visible(derniere) + "'");
}

// The reactions of the reactions file, with their name lists sorted.
vector<Reaction> reactionsDuFichier(const Fichier& R)
{
    vector<Reaction> reactions;
    for (const fuzz::LigneFichier& l : R.lignes) {
        Reaction r(split(l.texte, '\t'));
        std::sort(r.substrats.begin(), r.substrats.end());
        std::sort(r.produits.begin(), r.produits.end());
        reactions.push_back(std::move(r));
    }
    return reactions;
}

bool memeEnregistrement(const Reaction& a, const Reaction& b)
{
    return a.numeroEC == b.numeroEC && a.nomEnzyme == b.nomEnzyme && a.contexte == b.contexte
        && a.reversible == b.reversible && a.substrats == b.substrats && a.produits == b.produits;
}

// Whether a reaction of the file with the EC number, enzyme and qualifier of
// r has a name that a list line cannot carry as it is: an empty name, or one
// holding '|', which reads back as a coefficient. A mismatch on such a
// reaction has that cause rather than a wrong reaction in the list.
bool nomsIntransmissibles(const vector<Reaction>& fichier, const Reaction& r)
{
    auto intransmissible = [](const ListeNoms& noms) {
        return std::any_of(noms.begin(), noms.end(),
                           [](const Nom& n) { return n.empty() || n.texte().find('|') != string::npos; });
    };
    return std::any_of(fichier.begin(), fichier.end(), [&](const Reaction& x) {
        return x.numeroEC == r.numeroEC && x.nomEnzyme == r.nomEnzyme && x.contexte == r.contexte
            && (intransmissible(x.substrats) || intransmissible(x.produits));
    });
}

// Whether a read failure of a list line is the list format's known limit:
// six significant digits may round a value just above the smallest normal
// float below it, where reading fails as out of range. No real Km, kcat or
// pH lies there.
bool valeurHorsDuFormat(const string& message)
{
    const size_t debut = message.find(" value '");
    if (debut == string::npos || message.rfind("invalid ", 0) != 0 || message.back() != '\'')
        return false;
    const string texte = message.substr(debut + 8, message.size() - debut - 9);
    const double v = std::strtod(texte.c_str(), nullptr);
    return v != 0.0 && std::fabs(v) < 1.0001 * std::numeric_limits<float>::min();
}

// The list of -l: readable lines, each a reaction of the file, inside the filters.
size_t verifierListe(const string& chemin, const Question& q, const Fichier& R, bool bkms)
{
    string contenu;
    if (!fuzz::lireFichier(chemin, contenu))
        viole("sortie-absente", "a successful run with -l wrote no list file");
    if (!contenu.empty() && contenu.back() != '\n')
        viole("liste-forme", "the list does not end with a line feed");
    const vector<string> lignes = fuzz::lignesTexte(contenu);
    if (q.stat && !lignes.empty())
        viole("stat-non-vide", "the list of a -stat run is not empty");
    const bool comparer = R.texte && !bkms;
    const vector<Reaction> fichier = comparer ? reactionsDuFichier(R) : vector<Reaction>();
    for (const string& ligne : lignes) {
        try {
            Reaction r(split(ligne, '\t'));
            for (const Filtre& f : q.filtres) {
                const ListeValeurs& valeurs = string(f.option) == "-km" ? r.km
                    : string(f.option) == "-kcat"                        ? r.kcat
                                                                         : r.ph;
                for (float v : valeurs)
                    if (v < f.min || v > f.max)
                        viole("liste-hors-filtre",
                              string("list line outside the ") + f.option + " filter: " + fuzz::visible(ligne));
            }
            if (!comparer)
                continue;
            std::sort(r.substrats.begin(), r.substrats.end());
            std::sort(r.produits.begin(), r.produits.end());
            if (std::none_of(fichier.begin(), fichier.end(),
                             [&](const Reaction& x) { return memeEnregistrement(x, r); }))
                viole(nomsIntransmissibles(fichier, r) ? "liste-nom-intransmissible" : "liste-hors-fichier",
                      "list line that is no reaction of the reactions file: " + fuzz::visible(ligne));
        } catch (const ErreurLecture& e) {
            if (valeurHorsDuFormat(e.what()))
                continue;
            const bool coefficient = string(e.what()).rfind("invalid stoichiometric coefficient", 0) == 0;
            viole(coefficient ? "liste-illisible-coefficient" : "liste-illisible",
                  "list line '" + fuzz::visible(ligne) + "' cannot be read back: " + fuzz::visible(e.what()));
        }
    }
    return lignes.size();
}

// The SBML document: well-formed, references declared, no reaction under -stat.
size_t verifierSbml(const string& chemin, const Question& q)
{
    string doc;
    if (!fuzz::lireFichier(chemin, doc))
        viole("sortie-absente", "a successful run wrote no SBML file");
    if (const string e = fuzz::verifierXml(doc); !e.empty())
        viole(e.find("not an XML character") != string::npos ? "xml-caracteres" : "xml-structure",
              "the SBML document is not well-formed XML: " + e);
    std::set<string> declarees;
    const string declaration = "<species id=\"";
    for (size_t p = doc.find(declaration); p != string::npos; p = doc.find(declaration, p + 1)) {
        const size_t debut = p + declaration.size();
        declarees.insert(doc.substr(debut, doc.find('"', debut) - debut));
    }
    const string reference = " species=\"";
    for (size_t p = doc.find(reference); p != string::npos; p = doc.find(reference, p + 1)) {
        const size_t debut = p + reference.size();
        const string id = doc.substr(debut, doc.find('"', debut) - debut);
        if (declarees.count(id) == 0)
            viole("sbml-reference", "the SBML document references the undeclared species '" + fuzz::visible(id) + "'");
    }
    size_t reactions = 0;
    for (size_t p = doc.find("<reaction "); p != string::npos; p = doc.find("<reaction ", p + 1))
        ++reactions;
    if (q.stat && reactions != 0)
        viole("stat-non-vide", "the SBML document of a -stat run holds reactions");
    return reactions;
}

// The checker must see the faults it is there for; a checker that passes
// everything would make the SBML property empty.
bool controleVerificateur()
{
    const char* const bons[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\" y='&amp;&#233;'>t&lt;<b/><c></c></a>\n",
        "<a>\xc3\xa9</a>",
    };
    const char* const mauvais[] = {
        "<a><b></a></b>", "<a x=1/>", "<a x=\"<\"/>", "<a x=\"&\"/>", "<a>&nbsp;</a>", "<a x=\"1\" x=\"2\"/>",
        "<a/><b/>",       "<a>",      "<a>\x01</a>",  "<a>\xe9</a>",  "text<a/>",      "<a x=\"\x7f\x02\"/>",
    };
    for (const char* d : bons)
        if (!fuzz::verifierXml(d).empty())
            return false;
    for (const char* d : mauvais)
        if (fuzz::verifierXml(d).empty())
            return false;
    return true;
}

// The three output paths of a run, removed before it.
struct Sorties {
    string sbml = fuzz::chemin("out.xml");
    string texte = fuzz::chemin("net.txt");
    string liste = fuzz::chemin("list.tsv");
};

// Runs the question on the two files; returns the exit status and sets
// erreurs to what the run wrote on standard error.
int lancer(const Question& q, const Fichier& R, const Fichier& I, const Sorties& s, string& erreurs)
{
    vector<string> arguments = {"quorvane", "-in", ENTREES};
    if (q.sorties)
        arguments.insert(arguments.end(), {"-out", SORTIES});
    arguments.insert(arguments.end(), {"-br", R.chemin});
    if (q.inhibitions)
        arguments.insert(arguments.end(), {"-bi", I.chemin});
    arguments.insert(arguments.end(), {"-o", q.sortie == SBML ? s.sbml : q.sortie == MTO ? s.texte : "NULL"});
    if (q.liste)
        arguments.insert(arguments.end(), {"-l", s.liste});
    arguments.insert(arguments.end(), q.options.begin(), q.options.end());
    vector<char*> argv;
    for (string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    fuzz::reinitialiserOptions();
    int statut = -1;
    erreurs = fuzz::captureErreurs([&] { statut = executer(static_cast<int>(arguments.size()), argv.data()); });
    fuzz::reinitialiserOptions();
    return statut;
}

// What a successful run must have written.
void verifierSucces(const Question& q, const Fichier& R, const Sorties& s, bool bkms)
{
    const size_t reactionsSbml = q.sortie == SBML ? verifierSbml(s.sbml, q) : 0;
    if (q.sortie == MTO) {
        string mto;
        if (!fuzz::lireFichier(s.texte, mto))
            viole("sortie-absente", "a successful run with -mto wrote no file");
        if (!mto.empty() && mto.back() != '\n')
            viole("mto-forme", "the -mto file does not end with a line feed");
    }
    if (q.liste) {
        const size_t lignes = verifierListe(s.liste, q, R, bkms);
        if (q.sortie == SBML && lignes < reactionsSbml)
            viole("sbml-plus-que-liste",
                  "the SBML document holds more reactions (" + std::to_string(reactionsSbml) + ") than the list ("
                      + std::to_string(lignes) + ")");
    }
}

void verifier(const uint8_t* donnees, size_t taille)
{
    const Question& q = questions()[donnees[0] % questions().size()];
    const string_view reste(reinterpret_cast<const char*>(donnees) + 1, taille - 1);
    const size_t separateur = reste.find('\0');
    const Fichier R = decrire(fuzz::chemin("reactions.tsv"), reste.substr(0, separateur));
    const Fichier I = decrire(fuzz::chemin("inhibitions.tsv"),
                              separateur == string_view::npos ? string_view() : reste.substr(separateur + 1));
    fuzz::ecrireFichier(R.chemin, R.contenu);
    fuzz::ecrireFichier(I.chemin, I.contenu);
    const Sorties sorties;
    for (const string* f : {&sorties.sbml, &sorties.texte, &sorties.liste})
        std::remove(f->c_str());
    string erreurs;
    const int statut = lancer(q, R, I, sorties, erreurs);

    const bool bkms = R.texte && !R.lignes.empty() && R.lignes.front().texte == enteteBKMS;
    const std::optional<Defaut> defautR = R.texte && !bkms ? premierDefaut(R, defautReaction) : std::nullopt;
    const bool iLisible = !q.inhibitions || (I.texte && !premierDefaut(I, defautInhibition));

    if (statut != 0 && statut != 1)
        viole("statut", "exit status " + std::to_string(statut));
    if (statut == 1) {
        if (erreurs.empty() || erreurs.back() != '\n')
            viole("echec-forme", "a failed run does not end its stderr with a line: '" + fuzz::visible(erreurs) + "'");
        const string derniere = fuzz::lignesTexte(erreurs).back();
        verifierEchec(derniere, R, I, bkms, defautR);
        if (R.texte && !bkms && !defautR && iLisible)
            viole("echec-injustifie", "a run on two readable files fails: '" + fuzz::visible(derniere) + "'");
        return;
    }
    if (R.nul)
        viole("succes-injustifie", "a run on a reactions file with a NUL byte succeeds");
    if (defautR)
        viole("succes-injustifie",
              "a run succeeds although line " + std::to_string(defautR->numero) + " of the reactions file reads '"
                  + defautR->message + "'");
    if (q.inhibitions && I.nul)
        viole("succes-injustifie", "a run on an inhibitions file with a NUL byte succeeds");
    verifierSucces(q, R, sorties, bkms);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    gDonnees = donnees;
    gTaille = taille;
    try {
        static const bool verificateurSur = controleVerificateur();
        if (!verificateurSur)
            viole("outil", "the XML checker accepts a bad document or refuses a good one");
        if (taille > 0)
            verifier(donnees, taille);
    } catch (const fuzz::ProprieteToleree&) {
    }
    return 0;
}
