// Loading of the data files into the query, with the conversion of
// BKMS-react exports to the nine-column layout.
#include "records/fonctions.h"
#include "query/FinExecution.h"
#include "query/LectureFichier.h"
#include "query/Requete.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

using std::string;
using std::vector;

const char* const enteteBKMS =
    "ID EC_Number   Recommended_Name    Reaction    Reaction_ID_BRENDA Reaction_ID_KEGG    "
    "Reaction_ID_MetaCyc    Reaction_ID_SABIO_RK    BRENDA_Pathway_Name    KEGG_Pathway_ID "
    "KEGG_Pathway_Name   MetaCyc_Pathway_ID MetaCyc_Pathway_Name    Stoichiometry_Check    "
    "Missing_Substrate   Missing_Product    Commentary_KEGG Commentary_MetaCyc  Remark";

namespace {

[[noreturn]] void fichierIllisible(const string& chemin, const char* precision = "")
{
    std::cerr << "/!\\ Unable to read the file " << chemin << precision << std::endl;
    terminer(1);
}

// The whole content of a plain or gzip-compressed file, with room for one
// more byte. It reads the open file fd, which it closes, or opens the path
// when fd is -1.
string lireFichier(const string& chemin, int fd)
{
    if (fd < 0)
        fd = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fichierIllisible(chemin);
    ContenuFichier contenu = lireContenu(fd);
    if (contenu.issue == ContenuFichier::Issue::octetNul)
        fichierIllisible(chemin, ": it contains a NUL byte");
    if (contenu.issue == ContenuFichier::Issue::illisible)
        fichierIllisible(chemin);
    return std::move(contenu.texte);
}

} // namespace

void Requete::traitement_substrats_produits_BKMS(const vector<string>& items, std::stringstream* out)
{
    for (size_t k = 0; k < items.size(); ++k) {
        const string& terme = items[k];
        size_t chiffres = 0;
        while (chiffres < terme.size() && estNumerique(terme[chiffres]))
            ++chiffres;
        if (chiffres > 0 && chiffres < terme.size() && terme[chiffres] == ' ') {
            const size_t nom = terme.find_first_not_of(' ', chiffres);
            *out << terme.substr(0, chiffres) << '|' << (nom == string::npos ? string() : terme.substr(nom));
        } else {
            *out << terme;
        }
        *out << (k + 1 < items.size() ? "-+-" : "");
    }
    *out << '\t';
}

namespace {

// The lines of a file as the loading reads them: each ends at "\n", at
// "\r\n", or at a lone "\r" (classic Mac files, as some spreadsheets still
// save them), and each counts for the line numbers of messages.
template <typename Ligne>
void pourChaqueLigne(const string& texte, Ligne ligne)
{
    int numero = 0;
    size_t debut = 0;
    while (debut < texte.size()) {
        // The first "\n", then the first "\r" before it: two scans that
        // the C library runs many bytes at a time.
        const char* ligneTexte = texte.data() + debut;
        const void* nl = std::memchr(ligneTexte, '\n', texte.size() - debut);
        const size_t avantNl = nl ? static_cast<size_t>(static_cast<const char*>(nl) - ligneTexte) : texte.size() - debut;
        const void* cr = std::memchr(ligneTexte, '\r', avantNl);
        const size_t fin = debut + (cr ? static_cast<size_t>(static_cast<const char*>(cr) - ligneTexte) : avantNl);
        const bool crlf = fin + 1 < texte.size() && texte[fin] == '\r' && texte[fin + 1] == '\n';
        const size_t ligneDebut = debut;
        debut = fin + (crlf ? 2 : 1);
        ligne(++numero, ligneDebut, fin - ligneDebut, crlf);
    }
}

// Whether the first line that is not empty is the header of a BKMS-react
// export: it starts after the line ends that open the text.
bool commenceParEnteteBKMS(const string& texte)
{
    const size_t debutPremiere = texte.find_first_not_of("\r\n");
    if (debutPremiere == string::npos)
        return false;
    const size_t finPremiere = std::min(texte.find_first_of("\r\n", debutPremiere), texte.size());
    return texte.compare(debutPremiere, finPremiere - debutPremiere, enteteBKMS) == 0;
}

// Each line moves to the front, without its empty neighbours and with "\n"
// for its end: the text never outgrows the file but by the last line's
// "\n", for which the reading left room.
void compacterLignes(string& texte, vector<int>& lignes)
{
    size_t ecrits = 0;
    pourChaqueLigne(texte, [&](int numero, size_t debut, size_t longueur, bool) {
        if (longueur == 0)
            return;
        std::memmove(texte.data() + ecrits, texte.data() + debut, longueur);
        ecrits += longueur;
        if (ecrits < texte.size())
            texte[ecrits] = '\n';
        else
            texte.push_back('\n');
        ++ecrits;
        lignes.push_back(numero);
    });
    texte.resize(ecrits);
}

} // namespace

void Requete::decompression(string type)
{
    const bool reactions = type == "reactions";
    const string& chemin = reactions ? fichierReactions : fichierInhibitions;
    std::stringstream& flux = reactions ? fluxReactions : fluxInhibitions;
    vector<int>& lignes = reactions ? lignesReactions : lignesInhibitions;

    string texte = lireFichier(chemin, (reactions ? entreeReactions : entreeInhibitions).liberer());
    // Only the reactions file sets the flag, and nothing resets it: loading
    // the inhibitions file leaves it as the reactions file left it.
    if (reactions && commenceParEnteteBKMS(texte))
        formatBKMS = true;
    // The text is built in a string, not in the stream: a string that cannot
    // grow throws std::bad_alloc, which ends the run, where a stream would
    // only set a flag and leave a cut text to be searched.
    string charge;
    if (formatBKMS && reactions) {
        charge = convertirBKMS(texte, lignes);
    } else {
        compacterLignes(texte, lignes);
        charge = std::move(texte);
    }
    flux.str(std::move(charge));
    if (!flux)
        throw std::bad_alloc();
}

string Requete::convertirBKMS(const string& texte, vector<int>& lignes)
{
    string charge;
    charge.reserve(texte.size() + texte.size() / 4);
    int compteurFormat = 2;
    bool premiere = true;
    pourChaqueLigne(texte, [&](int numero, size_t debut, size_t longueur, bool crlf) {
        if (longueur == 0)
            return;
        if (!premiere) {
            // Converted as read: a CR LF line keeps its carriage return.
            const string lue = texte.substr(debut, longueur + (crlf ? 1 : 0));
            if (convertirLigneBKMS(lue, compteurFormat, charge))
                lignes.push_back(numero);
            ++compteurFormat;
        }
        premiere = false;
    });
    return charge;
}

bool Requete::convertirLigneBKMS(const string& ligne, int compteurFormat, string& charge)
{
    auto erreurFormat = [&]() {
        std::cerr << ligne << std::endl;
        std::cerr << " Format error for line reaction " << compteurFormat << std::endl;
    };
    const vector<string> champs = split(ligne, '\t');
    if (champs.size() < 4) {
        erreurFormat();
        return false;
    }
    vector<string> cotes = split(champs[3], string(" = "));
    if (cotes.size() != 2) {
        cotes = split(champs[3], string("<=>"));
        if (cotes.size() != 2) {
            erreurFormat();
            if (cotes.size() < 2)
                return false;
        }
    }
    const vector<string> substrats = split(cotes[0], string(" + "));
    const vector<string> produits = split(cotes[1], string(" + "));
    std::stringstream convertie;
    convertie << champs[1] << '\t' << champs[2] << '\t' << "NA" << '\t';
    traitement_substrats_produits_BKMS(substrats, &convertie);
    traitement_substrats_produits_BKMS(produits, &convertie);
    string valeurs = "?";
    for (size_t k = 1; k < substrats.size(); ++k)
        valeurs += ";?";
    convertie << "?\t" << valeurs << '\t' << valeurs << "\t?\n";
    if (!convertie)
        throw std::bad_alloc();
    charge += convertie.view();
    return true;
}
