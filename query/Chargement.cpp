// Loading of the data files into the query, with the conversion of
// BKMS-react exports to the nine-column layout.
#include "records/fonctions.h"
#include "query/FinExecution.h"
#include "query/Requete.h"

#include <zlib.h>

#include <cstring>
#include <iostream>
#include <memory>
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

struct FermetureGz {
    void operator()(gzFile_s* f) const { gzclose(f); }
};

// The whole content of a plain or gzip-compressed file.
string lireFichier(const string& chemin)
{
    std::unique_ptr<gzFile_s, FermetureGz> f(gzopen(chemin.c_str(), "r"));
    if (f == nullptr)
        fichierIllisible(chemin);
    gzbuffer(f.get(), 1 << 17);
    constexpr unsigned TAILLE_BLOC = 999999;
    vector<char> bloc(TAILLE_BLOC);
    string texte;
    bool nul = false;
    int lus;
    while ((lus = gzread(f.get(), bloc.data(), TAILLE_BLOC)) > 0) {
        if (std::memchr(bloc.data(), '\0', static_cast<size_t>(lus)) != nullptr) {
            nul = true;
            break;
        }
        texte.append(bloc.data(), static_cast<size_t>(lus));
    }
    // A truncated gzip stream is returned in part; only gzerror tells.
    int code = Z_OK;
    gzerror(f.get(), &code);
    const bool erreur = lus < 0 || (code != Z_OK && code != Z_STREAM_END);
    f.reset();
    if (nul)
        fichierIllisible(chemin, ": it contains a NUL byte");
    if (erreur)
        fichierIllisible(chemin);
    return texte;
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

void Requete::decompression(string type)
{
    const bool reactions = type == "reactions";
    const string& chemin = reactions ? fichierReactions : fichierInhibitions;
    std::stringstream& flux = reactions ? fluxReactions : fluxInhibitions;
    vector<int>& lignes = reactions ? lignesReactions : lignesInhibitions;

    const string texte = lireFichier(chemin);
    // The text is built in a string, not in the stream: a string that cannot
    // grow throws std::bad_alloc, which ends the run, where a stream would
    // only set a flag and leave a cut text to be searched.
    string charge;
    charge.reserve(texte.size() + 1);
    bool premiere = true;
    int compteurFormat = 2;
    int numero = 0;
    size_t debut = 0;
    while (debut < texte.size()) {
        // A line ends at "\n", at "\r\n", or at a lone "\r" (classic Mac
        // files, as some spreadsheets still save them).
        size_t fin = texte.find_first_of("\r\n", debut);
        if (fin == string::npos)
            fin = texte.size();
        const bool crlf = fin + 1 < texte.size() && texte[fin] == '\r' && texte[fin + 1] == '\n';
        ++numero;
        const size_t longueur = fin - debut;
        const size_t ligneDebut = debut;
        debut = fin + (crlf ? 2 : 1);
        if (longueur == 0)
            continue;
        if (premiere && reactions && texte.compare(ligneDebut, longueur, enteteBKMS) == 0)
            formatBKMS = true;
        if (!formatBKMS || !reactions) {
            charge.append(texte, ligneDebut, longueur);
            charge += '\n';
            lignes.push_back(numero);
        } else if (!premiere) {
            // Converted as read: a CR LF line keeps its carriage return.
            const string lue = texte.substr(ligneDebut, longueur + (crlf ? 1 : 0));
            if (convertirLigneBKMS(lue, compteurFormat, charge))
                lignes.push_back(numero);
            ++compteurFormat;
        }
        premiere = false;
    }
    flux.str(std::move(charge));
    if (!flux)
        throw std::bad_alloc();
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
