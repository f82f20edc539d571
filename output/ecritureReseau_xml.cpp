#include "output/ecritureReseau.h"

#include "output/FichierSortie.h"

#include "records/Reaction.h"
#include "records/fonctions.h"
#include "search/FinExecution.h"
#include "search/Requete.h"
#include "search/quorvane.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

using std::map;
using std::string;
using std::vector;

namespace {

const char SEP = '/';

// The length of the valid UTF-8 sequence at p (shortest form, no surrogate,
// at most U+10FFFF, a character XML allows), or 0.
size_t longueurUtf8(const unsigned char* p, size_t reste)
{
    size_t longueur;
    unsigned int point;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        longueur = 2;
        point = p[0] & 0x1Fu;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        longueur = 3;
        point = p[0] & 0x0Fu;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        longueur = 4;
        point = p[0] & 0x07u;
    } else {
        return 0;
    }
    if (reste < longueur)
        return 0;
    for (size_t k = 1; k < longueur; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (p[k] & 0x3Fu);
    }
    const unsigned int minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < minimum[longueur] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)
        || point == 0xFFFE || point == 0xFFFF)
        return 0;
    return longueur;
}

const string& cleEnzyme(const Reaction& r)
{
    return use_ec_number ? r.numeroEC : r.nomEnzyme;
}

} // namespace

string echappementXml(const string& nom)
{
    // The document is UTF-8 XML: the markup characters become entities, a
    // byte that is no part of a valid UTF-8 sequence is taken as the Latin-1
    // character of that code, and a control character that XML does not
    // allow becomes the replacement character.
    string sortie;
    sortie.reserve(nom.size());
    const auto* octets = reinterpret_cast<const unsigned char*>(nom.data());
    const size_t n = nom.size();
    for (size_t k = 0; k < n;) {
        const unsigned char c = octets[k];
        if (c < 0x80) {
            switch (c) {
            case '&': sortie += "&amp;"; break;
            case '<': sortie += "&lt;"; break;
            case '>': sortie += "&gt;"; break;
            case '"': sortie += "&quot;"; break;
            default:
                if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
                    sortie += "&#xFFFD;";
                else
                    sortie += static_cast<char>(c);
            }
            ++k;
            continue;
        }
        const size_t longueur = longueurUtf8(octets + k, n - k);
        if (longueur == 0) {
            sortie += "&#" + std::to_string(c) + ";";
            ++k;
        } else {
            sortie.append(nom, k, longueur);
            k += longueur;
        }
    }
    return sortie;
}

string ecritureEntete_xml(const string&)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" level=\"2\" version=\"4\">\n"
           "    <model>\n"
           "        <listOfUnitDefinitions>\n"
           "            <unitDefinition id=\"substance\" name=\"substance\">\n"
           "                <listOfUnits>\n"
           "                    <unit kind=\"mole\"/>\n"
           "                </listOfUnits>\n"
           "            </unitDefinition>\n"
           "            <unitDefinition id=\"volume\" name=\"volume\">\n"
           "                <listOfUnits>\n"
           "                    <unit kind=\"litre\"/>\n"
           "                </listOfUnits>\n"
           "            </unitDefinition>\n"
           "            <unitDefinition id=\"length\" name=\"length\">\n"
           "                <listOfUnits>\n"
           "                    <unit kind=\"metre\"/>\n"
           "                </listOfUnits>\n"
           "            </unitDefinition>\n"
           "            <unitDefinition id=\"time\" name=\"time\">\n"
           "                <listOfUnits>\n"
           "                    <unit kind=\"second\"/>\n"
           "                </listOfUnits>\n"
           "            </unitDefinition>\n"
           "        </listOfUnitDefinitions>\n";
}

string ecritureCompartiment_xml()
{
    return "        <listOfCompartments>\n"
           "            <compartment id=\"default\" size=\"1\" units=\"volume\">\n"
           "            </compartment>\n"
           "        </listOfCompartments>\n";
}

namespace {

// Fast lookups into the species table while one document is written: the
// table is ordered by name for the listOfSpecies, but a large network looks
// names up millions of times. Lists of inhibitors shared by many reactions
// are registered once.
struct IndexEspeces {
    std::unordered_map<std::string_view, const string*> ids; // views of the table's keys
    std::unordered_set<const void*> listesVues;
};

IndexEspeces* indexCourant = nullptr;

// The index is in use for one document only, whatever way its writing ends.
struct IndexEnUsage {
    explicit IndexEnUsage(IndexEspeces& index) { indexCourant = &index; }
    ~IndexEnUsage() { indexCourant = nullptr; }
    IndexEnUsage(const IndexEnUsage&) = delete;
    IndexEnUsage& operator=(const IndexEnUsage&) = delete;
};

void enregistrer(const string& nom, map<string, string>& especeToId, int& compteurId)
{
    if (indexCourant != nullptr && indexCourant->ids.count(nom) != 0)
        return;
    remplirEspeceToId2_xml(nom, especeToId, compteurId);
    if (indexCourant != nullptr) {
        const auto it = especeToId.find(nom);
        indexCourant->ids.emplace(it->first, &it->second);
    }
}

void enregistrerListe(const ListeInhibiteurs& liste, map<string, string>& especeToId, int& compteurId)
{
    if (indexCourant != nullptr && !indexCourant->listesVues.insert(liste.identite()).second)
        return;
    for (const Inhibiteur& i : liste)
        enregistrer(i.nom, especeToId, compteurId);
}

// The inhibitor names of a reaction, each list sorted, as memeInhibiteurs
// compares them.
string cleInhibiteurs(const Reaction& r)
{
    string cle;
    for (const ListeInhibiteurs* liste : {&r.inhibiteursNS, &r.inhibiteursS}) {
        vector<string> noms;
        for (const Inhibiteur& i : *liste)
            noms.push_back(i.nom);
        std::sort(noms.begin(), noms.end());
        for (const string& n : noms) {
            cle += n;
            cle += '\t';
        }
        cle += '\n';
    }
    return cle;
}

// Sorts the inhibitor lists of r as memeInhibiteurs does. Reactions that
// share a list get the same sorted list, sorted once and shared.
void trierInhibiteurs(Reaction& r, std::unordered_map<const void*, ListeInhibiteurs>& triees)
{
    for (ListeInhibiteurs* liste : {&r.inhibiteursNS, &r.inhibiteursS}) {
        if (liste->empty())
            continue;
        const auto [it, nouvelle] = triees.try_emplace(liste->identite());
        if (nouvelle) {
            ListeInhibiteurs triee = *liste;
            vector<Inhibiteur>& v = triee.modifiable();
            std::sort(v.begin(), v.end());
            it->second = triee;
            triees.try_emplace(triee.identite(), triee);
        }
        *liste = it->second;
    }
}

// The merging of the list, computed before anything is written. Every later
// reaction is compared with the reaction being written: it is merged when
// it has the same substrates and products (memeReaction) and the same
// inhibitor names (memeInhibiteurs); memeInhibiteurs sorts the inhibitor
// lists of both whenever their sizes match, which decides the order of the
// inhibitor lines. Reactions are grouped by what the comparisons look at, so
// each is compared only with the reactions it can match.
struct Fusion {
    vector<char> fusionnee;
    vector<vector<size_t>> absorbees; // per written reaction, in list order
    size_t ecrites = 0;
};

Fusion calculerFusion(vector<Reaction*>& reactions)
{
    const size_t n = reactions.size();
    Fusion f{vector<char>(n, 0), vector<vector<size_t>>(n), n};
    // Groups with equal names and equal inhibitor list sizes, in list order.
    std::unordered_map<string, vector<size_t>> groupes;
    for (size_t k = 0; k < n; ++k) {
        const Reaction& r = *reactions[k];
        string cle = r.cleSubstrats();
        cle += '\n';
        cle += r.cleProduits();
        cle += '\n';
        cle += std::to_string(r.inhibiteursNS.size());
        cle += ' ';
        cle += std::to_string(r.inhibiteursS.size());
        groupes[cle].push_back(k);
    }
    std::unordered_map<const void*, ListeInhibiteurs> triees;
    for (auto& [cle, membres] : groupes) {
        if (membres.size() < 2)
            continue;
        // Within a group: same inhibitor names, merged into the first.
        std::map<std::pair<const void*, const void*>, string> clesCalculees;
        auto cleDe = [&](size_t k) -> const string& {
            const Reaction& r = *reactions[k];
            string& c = clesCalculees[{r.inhibiteursNS.identite(), r.inhibiteursS.identite()}];
            if (c.empty())
                c = cleInhibiteurs(r);
            return c;
        };
        std::unordered_map<string, vector<size_t>> classes;
        for (size_t k : membres)
            classes[cleDe(k)].push_back(k);
        size_t vivantes = membres.size();
        bool tries = false;
        for (size_t k : membres) {
            if (f.fusionnee[k])
                continue;
            --vivantes;
            if (vivantes == 0)
                break;
            // The first reaction of the group is compared with all the
            // others: every list of the group gets sorted then.
            const vector<size_t>& classe = classes[cleDe(k)];
            if (!tries) {
                for (size_t m : membres)
                    trierInhibiteurs(*reactions[m], triees);
                tries = true;
            }
            for (size_t autre : classe) {
                if (autre <= k || f.fusionnee[autre])
                    continue;
                f.fusionnee[autre] = 1;
                f.absorbees[k].push_back(autre);
                --vivantes;
                --f.ecrites;
            }
        }
    }
    return f;
}

// Writes the listOfReactions of a merged list and shortens the list to the
// written reactions.
void ecrireReactions(std::ostream& sortie, vector<Reaction*>& reactions, const Fusion& fusion,
                     map<string, string>& especeToId, vector<Reaction*>& reactionsEcrites, int& compteurId)
{
    if (reactions.empty())
        return;
    auto id = [&](const string& nom) -> const string& {
        if (indexCourant != nullptr) {
            const auto it = indexCourant->ids.find(nom);
            if (it != indexCourant->ids.end())
                return *it->second;
        }
        return especeToId[nom];
    };
    const string debutModificateur = string("                    <")
                                   + (Requete::_wrong_modifier_tag ? "speciesReference" : "modifierSpeciesReference")
                                   + " species=\"";
    auto ligneModificateur = [&](string& texte, const string& ident, const char* sbo) {
        texte += debutModificateur;
        texte += ident;
        texte += "\" sboTerm=\"";
        texte += sbo;
        texte += "\" />\n";
    };
    auto listeReferences = [&](string& texte, const vector<string>& noms, const char* element) {
        if (noms.empty())
            return;
        texte += "                <";
        texte += element;
        texte += ">\n";
        for (const string& nom : noms) {
            texte += "                    <speciesReference species=\"";
            texte += id(nom);
            texte += "\">\n                    </speciesReference>\n";
        }
        texte += "                </";
        texte += element;
        texte += ">\n";
    };
    // The identifiers of the inhibitor lines, each once, for each pair of
    // lists: many reactions share theirs.
    std::map<std::pair<const void*, const void*>, vector<const string*>> inhibiteursParListes;
    auto inhibiteurs = [&](string& texte, const Reaction& R) {
        if (R.inhibiteursS.empty() && R.inhibiteursNS.empty())
            return;
        auto [it, nouveau] = inhibiteursParListes.try_emplace({R.inhibiteursS.identite(), R.inhibiteursNS.identite()});
        if (nouveau) {
            // Identifiers are "s" and digits, so the case-insensitive test of
            // whether one is already written is a plain set lookup.
            std::unordered_set<std::string_view> ecrits;
            for (const ListeInhibiteurs* liste : {&R.inhibiteursS, &R.inhibiteursNS})
                for (const Inhibiteur& i : *liste) {
                    const string& ident = id(i.nom);
                    if (ecrits.insert(ident).second)
                        it->second.push_back(&ident);
                }
        }
        for (const string* ident : it->second)
            ligneModificateur(texte, *ident, "SBO:0000020");
    };
    vector<Reaction*> ecrites;
    ecrites.reserve(fusion.ecrites);
    string texte = "        <listOfReactions>\n";
    for (size_t k = 0; k < reactions.size(); ++k) {
        if (fusion.fusionnee[k])
            continue;
        Reaction* R = reactions[k];
        ecrites.push_back(R);
        reactionsEcrites.push_back(R);
        texte += "            <reaction id=\"re";
        texte += itos(++compteurId);
        texte += "\" reversible=\"";
        texte += R->reversible ? "true" : "false";
        texte += "\">\n";
        listeReferences(texte, R->substrats, "listOfReactants");
        listeReferences(texte, R->produits, "listOfProducts");
        texte += "                <listOfModifiers>\n";
        ligneModificateur(texte, id(cleEnzyme(*R)), "SBO:0000460");
        vector<string> ecEcrits{R->numeroEC};
        for (size_t autre : fusion.absorbees[k]) {
            const Reaction* O = reactions[autre];
            if (std::find(ecEcrits.begin(), ecEcrits.end(), O->numeroEC) == ecEcrits.end()) {
                ligneModificateur(texte, id(cleEnzyme(*O)), "SBO:0000460");
                ecEcrits.push_back(O->numeroEC);
            }
        }
        inhibiteurs(texte, *R);
        texte += "                </listOfModifiers>\n            </reaction>\n";
        if (texte.size() > (1u << 20)) {
            sortie << texte;
            texte.clear();
        }
    }
    texte += "        </listOfReactions>\n";
    sortie << texte;
    reactions = std::move(ecrites);
}

string texteEspeces(const map<string, string>& especeToId)
{
    // An empty list element is invalid SBML: an empty network has none.
    if (especeToId.empty())
        return string();
    string especes = "        <listOfSpecies>\n";
    for (const auto& [nom, id] : especeToId) {
        especes += "            <species id=\"";
        especes += id;
        especes += "\" name=\"";
        especes += echappementXml(nom);
        especes += "\" compartment=\"default\">\n            </species>\n";
    }
    especes += "        </listOfSpecies>\n";
    return especes;
}

void compterReactions(size_t nombre)
{
    if (Requete::_verbose)
        std::cerr << "Number of reactions found: " << nombre << std::endl;
}

[[noreturn]] void ecritureImpossible(const string& fichier)
{
    std::cerr << "Unable to write to file " << fichier << std::endl;
    terminer(1);
}

} // namespace

void ecritureReseau_xml(vector<Reaction*>& reactions, const string& fichier)
{
    // The document is written as it is built, rather than held whole in
    // memory: a network of a large database can make gigabytes of it.
    IndexEspeces index;
    const IndexEnUsage usage(index);
    map<string, string> especeToId;
    int compteurId = 0;
    for (Reaction* const& r : reactions)
        remplirEspeceToId_xml(r, especeToId, compteurId);
    const Fusion fusion = calculerFusion(reactions);
    compterReactions(fusion.ecrites);
    // The merged reactions leave the caller's list whether or not the file
    // can be written.
    vector<Reaction*> liste = reactions;
    std::erase_if(reactions, [&, k = size_t{0}](Reaction*) mutable { return fusion.fusionnee[k++] != 0; });

    FichierSortie sortie(fichier);
    if (!sortie.ouvert()) {
        std::cerr << "Unable to open " << fichier << std::endl;
        terminer(1);
    }
    sortie.flux() << ecritureEntete_xml() << ecritureCompartiment_xml() << texteEspeces(especeToId);
    vector<Reaction*> reactionsEcrites;
    ecrireReactions(sortie.flux(), liste, fusion, especeToId, reactionsEcrites, compteurId);
    sortie.flux() << "    </model>\n</sbml>\n";
    if (!sortie.terminer())
        ecritureImpossible(fichier);
}

void lecture_xml(vector<Reaction*>& reactions, string& especes, string& reactionsTexte)
{
    map<string, string> especeToId;
    int compteurId = 0;
    vector<Reaction*> reactionsEcrites;
    for (Reaction* const& r : reactions)
        remplirEspeceToId_xml(r, especeToId, compteurId);
    reactionsTexte = ecritureReactions_xml(reactions, especeToId, reactionsEcrites, compteurId);
    especes = texteEspeces(especeToId);
    compterReactions(reactionsEcrites.size());
}

void remplirEspeceToId_xml(Reaction* const& r, map<string, string>& especeToId, int& compteurId)
{
    enregistrer(cleEnzyme(*r), especeToId, compteurId);
    for (const string& s : r->substrats)
        enregistrer(s, especeToId, compteurId);
    for (const string& p : r->produits)
        enregistrer(p, especeToId, compteurId);
    enregistrerListe(r->inhibiteursNS, especeToId, compteurId);
    enregistrerListe(r->inhibiteursS, especeToId, compteurId);
}

void remplirEspeceToId2_xml(const string& nom, map<string, string>& especeToId, int& compteurId)
{
    if (especeToId.count(nom) != 0)
        return;
    string id = "s";
    id += itos(++compteurId);
    especeToId.emplace(nom, std::move(id));
}

string ecritureReactions_xml(vector<Reaction*>& reactions, map<string, string>& especeToId,
                             vector<Reaction*>& reactionsEcrites, int& compteurId)
{
    std::ostringstream texte;
    const Fusion fusion = calculerFusion(reactions);
    ecrireReactions(texte, reactions, fusion, especeToId, reactionsEcrites, compteurId);
    return texte.str();
}

void ecritureReseau_xml(const string& fichier, const string& entete, const string& compartiments,
                        const string& especes, const string& reactionsTexte)
{
    FichierSortie sortie(fichier);
    if (!sortie.ouvert()) {
        std::cerr << "Unable to open " << fichier << std::endl;
        terminer(1);
    }
    sortie.flux() << entete << compartiments << especes << reactionsTexte << "    </model>\n</sbml>\n";
    if (!sortie.terminer())
        ecritureImpossible(fichier);
}

string nomAbsolu_xml(const string& chemin)
{
    string repertoire(256, '\0');
    while (getcwd(repertoire.data(), repertoire.size()) == nullptr) {
        if (errno != ERANGE) {
            std::cerr << "/!\\ Unable to obtain absolute path of output file" << std::flush;
            terminer(1);
        }
        repertoire.resize(repertoire.size() * 2);
    }
    repertoire.resize(repertoire.find('\0'));

    const vector<string> composants = split(chemin, SEP);
    size_t remontees = 0;
    for (const string& c : composants)
        if (c == "..")
            ++remontees;
    if (remontees == 0 && composants.size() >= 2)
        return chemin;

    const vector<string> base = split(repertoire, SEP);
    string absolu;
    for (size_t k = 0; k + remontees < base.size(); ++k)
        absolu += base[k] + SEP;
    for (size_t k = remontees; k < composants.size(); ++k) {
        absolu += composants[k];
        if (k + 1 < composants.size())
            absolu += SEP;
    }
    return absolu;
}
