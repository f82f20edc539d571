// Loading of a data file (Requete::decompression), plain or gzip.
//
// Input: one flag byte, then the content of the file.
//   bit 0  the file is written gzip-compressed
//   bit 1  the content is preceded by the BKMS-react header line
//   bit 2  with bit 0: the gzip file is cut to (size * (flags >> 4)) / 16 bytes
//   bit 3  the file is loaded as the inhibitions file instead of the reactions file
//
// Properties:
// - the load either ends the run (FinExecution{1}) after exactly one line
//   "/!\ Unable to read the file PATH" (": it contains a NUL byte" for a
//   NUL byte), or gives a text whose every line ends with "\n", with no
//   empty line and no NUL byte, and one recorded file line number per text
//   line, increasing;
// - a content with a NUL byte always ends the run with the NUL message, a
//   cut gzip stream always ends the run, any other readable content never;
// - a plain content is kept line by line, lines ending at "\n", "\r\n" or
//   a lone "\r", without empty lines, numbered as in the file;
// - a gzip-compressed content loads exactly as the same content in plain;
// - a BKMS-react export (header as first non-empty line of a reactions
//   file) becomes lines of nine tab-separated columns, qualifier "NA",
//   direction and pH "?", each a readable reactions line but for a
//   stoichiometric coefficient; its format errors come as pairs of lines.
#include "fuzz/commun.h"

#include "records/ErreurLecture.h"
#include "records/Reaction.h"
#include "records/fonctions.h"
#include "query/FinExecution.h"
#include "query/Requete.h"

#include <unistd.h>

#include <cstdint>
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
    fuzz::echec("fuzz_chargement", classe, detail, gDonnees, gTaille);
}

struct Resultat {
    bool fini = false;
    int statut = 0;
    string erreurs;
    string texte;
    vector<int> lignes;
    bool formatBKMS = false;

    bool operator==(const Resultat&) const = default;
};

Resultat charger(const string& fichier, bool reactions)
{
    Resultat r;
    Requete requete;
    (reactions ? requete.fichierReactions : requete.fichierInhibitions) = fichier;
    r.erreurs = fuzz::captureErreurs([&] {
        try {
            requete.decompression(reactions ? "reactions" : "inhibitions");
        } catch (const FinExecution& fin) {
            r.fini = true;
            r.statut = fin.statut;
        }
    });
    r.texte = (reactions ? requete.fluxReactions : requete.fluxInhibitions).str();
    r.lignes = reactions ? requete.lignesReactions : requete.lignesInhibitions;
    r.formatBKMS = requete.formatBKMS;
    return r;
}

const string MESSAGE_ILLISIBLE = "/!\\ Unable to read the file ";

bool messageNul(const Resultat& r, const string& fichier)
{
    return r.erreurs == MESSAGE_ILLISIBLE + fichier + ": it contains a NUL byte\n";
}

// What holds for every load, whatever the file.
void verifierResultat(const Resultat& r, const string& fichier, bool reactions)
{
    if (r.fini) {
        if (r.statut != 1)
            viole("echec-statut", "a failed load ends the run with status " + std::to_string(r.statut));
        if (r.erreurs != MESSAGE_ILLISIBLE + fichier + "\n" && !messageNul(r, fichier))
            viole("echec-message",
                  "a failed load reports '" + fuzz::visible(r.erreurs) + "' instead of one '/!\\ Unable to read' line");
        return;
    }
    if (r.texte.find('\0') != string::npos)
        viole("texte-forme", "the loaded text holds a NUL byte");
    if (!r.texte.empty() && r.texte.back() != '\n')
        viole("texte-forme", "the loaded text does not end with a line feed");
    if (r.texte.find("\n\n") != string::npos || (!r.texte.empty() && r.texte.front() == '\n'))
        viole("texte-forme", "the loaded text holds an empty line");
    const vector<string> lignes = fuzz::lignesTexte(r.texte);
    if (lignes.size() != r.lignes.size())
        viole("numeros-lignes",
              "the loaded text has " + std::to_string(lignes.size()) + " lines but " + std::to_string(r.lignes.size())
                  + " recorded line numbers");
    for (size_t k = 0; k < r.lignes.size(); ++k)
        if (r.lignes[k] < 1 || (k > 0 && r.lignes[k] <= r.lignes[k - 1]))
            viole("numeros-lignes", "recorded line numbers are not increasing from 1");

    if (!r.formatBKMS) {
        if (!r.erreurs.empty())
            viole("erreurs-inattendues", "a plain load writes '" + fuzz::visible(r.erreurs) + "' on stderr");
        return;
    }
    if (!reactions)
        viole("bkms-entete", "an inhibitions file was taken for a BKMS-react export");
    for (const string& ligne : lignes) {
        const vector<string> champs = split(ligne, '\t');
        if (champs.size() != 9)
            viole("bkms-conversion",
                  "converted BKMS-react line of " + std::to_string(champs.size())
                      + " columns: " + fuzz::visible(ligne));
        if (champs[2] != "NA" || champs[5] != "?" || champs[8] != "?")
            viole("bkms-conversion",
                  "converted BKMS-react line without qualifier NA, direction ? and pH ?: " + fuzz::visible(ligne));
        try {
            const Reaction reaction(champs);
        } catch (const ErreurLecture& e) {
            if (string(e.what()).rfind("invalid stoichiometric coefficient '", 0) != 0)
                viole("bkms-conversion",
                      "converted BKMS-react line '" + fuzz::visible(ligne) + "' cannot be read: " + e.what());
        }
    }
    const vector<string> erreurs = fuzz::lignesTexte(r.erreurs);
    if (!r.erreurs.empty() && r.erreurs.back() != '\n')
        viole("bkms-erreurs", "BKMS-react format errors do not end with a line feed");
    if (erreurs.size() % 2 != 0)
        viole("bkms-erreurs", "BKMS-react format errors are not pairs of lines");
    for (size_t k = 1; k < erreurs.size(); k += 2)
        if (erreurs[k].rfind(" Format error for line reaction ", 0) != 0)
            viole("bkms-erreurs", "unexpected BKMS-react report line: " + fuzz::visible(erreurs[k]));
}

// What the load must give for a content that the loader reads as text.
void verifierModele(const Resultat& r, string_view contenu, const string& fichier, bool reactions)
{
    if (contenu.find('\0') != string_view::npos) {
        if (!r.fini || !messageNul(r, fichier))
            viole("nul-non-signale", "a content with a NUL byte is not reported as such");
        return;
    }
    if (r.fini)
        viole("echec-injustifie", "a readable content ends the run: " + fuzz::visible(r.erreurs));
    const vector<fuzz::LigneFichier> modele = fuzz::lignesFichier(contenu);
    const bool bkms = reactions && !modele.empty() && modele.front().texte == enteteBKMS;
    if (r.formatBKMS != bkms)
        viole("bkms-entete",
              bkms ? "a BKMS-react header was not recognised" : "a file was taken for a BKMS-react export");
    if (bkms) {
        if (r.lignes.size() + 1 > modele.size())
            viole("bkms-conversion", "a BKMS-react export gives more lines than it holds");
        return;
    }
    string attendu;
    vector<int> numeros;
    for (const fuzz::LigneFichier& l : modele) {
        attendu += l.texte;
        attendu += '\n';
        numeros.push_back(l.numero);
    }
    if (r.texte != attendu)
        viole("texte-modele",
              "loaded text '" + fuzz::visible(r.texte) + "' instead of '" + fuzz::visible(attendu) + "'");
    if (r.lignes != numeros)
        viole("numeros-lignes", "the recorded file line numbers differ from the file's");
}

void verifier(const uint8_t* donnees, size_t taille)
{
    fuzz::reinitialiserOptions();
    const uint8_t drapeaux = donnees[0];
    const bool gzip = drapeaux & 1;
    const bool entete = drapeaux & 2;
    const bool coupe = gzip && (drapeaux & 4);
    const bool reactions = !(drapeaux & 8);
    string contenu = entete ? string(enteteBKMS) + "\n" : string();
    contenu.append(reinterpret_cast<const char*>(donnees) + 1, taille - 1);

    const string fichier = fuzz::chemin("donnees");
    fuzz::ecrireFichier(fichier, contenu);
    const Resultat clair = charger(fichier, reactions);
    verifierResultat(clair, fichier, reactions);
    if (!fuzz::magieGzip(contenu))
        verifierModele(clair, contenu, fichier, reactions);
    if (!gzip)
        return;

    fuzz::ecrireGzip(fichier, contenu);
    if (coupe) {
        string octets;
        fuzz::lireFichier(fichier, octets);
        const size_t longueur = octets.size() * (drapeaux >> 4) / 16;
        if (truncate(fichier.c_str(), static_cast<off_t>(longueur)) != 0)
            viole("outil", "cannot cut the gzip file");
        const Resultat r = charger(fichier, reactions);
        verifierResultat(r, fichier, reactions);
        // Two bytes are the gzip magic number: from there the stream is
        // read as gzip, and a cut one must not pass for a whole one.
        if (longueur >= 2 && !r.fini)
            viole("gzip-coupe-accepte",
                  "a gzip file cut to " + std::to_string(longueur) + " of " + std::to_string(octets.size())
                      + " bytes loads without error");
        return;
    }
    const Resultat compresse = charger(fichier, reactions);
    verifierResultat(compresse, fichier, reactions);
    verifierModele(compresse, contenu, fichier, reactions);
    if (!fuzz::magieGzip(contenu) && !(compresse == clair))
        viole("gzip-different", "the gzip file loads otherwise than the same content in plain");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    gDonnees = donnees;
    gTaille = taille;
    if (taille == 0)
        return 0;
    try {
        verifier(donnees, taille);
    } catch (const fuzz::ProprieteToleree&) {
    }
    return 0;
}
