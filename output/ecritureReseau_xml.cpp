#include "output/ecritureReseau.h"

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
#include <unordered_map>
#include <unordered_set>

using std::map;
using std::string;
using std::vector;

namespace {

const char SEP = '/';

const string& cleEnzyme(const Reaction& r)
{
    return use_ec_number ? r.numeroEC : r.nomEnzyme;
}

} // namespace

string echappementXml(const string& nom)
{
    string sortie;
    sortie.reserve(nom.size());
    for (char c : nom) {
        switch (c) {
        case '&': sortie += "&amp;"; break;
        case '<': sortie += "&lt;"; break;
        case '>': sortie += "&gt;"; break;
        case '"': sortie += "&quot;"; break;
        default: sortie += c;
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

void ecritureReseau_xml(vector<Reaction*>& reactions, const string& fichier)
{
    const string entete = ecritureEntete_xml();
    const string compartiments = ecritureCompartiment_xml();
    string especes;
    string reactionsTexte;
    lecture_xml(reactions, especes, reactionsTexte);
    ecritureReseau_xml(fichier, entete, compartiments, especes, reactionsTexte);
}

void lecture_xml(vector<Reaction*>& reactions, string& especes, string& reactionsTexte)
{
    map<string, string> especeToId;
    int compteurId = 0;
    vector<Reaction*> reactionsEcrites;
    for (Reaction* const& r : reactions)
        remplirEspeceToId_xml(r, especeToId, compteurId);
    reactionsTexte = ecritureReactions_xml(reactions, especeToId, reactionsEcrites, compteurId);
    // An empty list element is invalid SBML: an empty network has none.
    especes.clear();
    if (!especeToId.empty()) {
        especes += "        <listOfSpecies>\n";
        for (const auto& [nom, id] : especeToId) {
            especes += "            <species id=\"";
            especes += id;
            especes += "\" name=\"";
            especes += echappementXml(nom);
            especes += "\" compartment=\"default\">\n            </species>\n";
        }
        especes += "        </listOfSpecies>\n";
    }
    if (Requete::_verbose)
        std::cerr << "Number of reactions found: " << reactionsEcrites.size() << std::endl;
}

void remplirEspeceToId_xml(Reaction* const& r, map<string, string>& especeToId, int& compteurId)
{
    remplirEspeceToId2_xml(cleEnzyme(*r), especeToId, compteurId);
    for (const string& s : r->substrats)
        remplirEspeceToId2_xml(s, especeToId, compteurId);
    for (const string& p : r->produits)
        remplirEspeceToId2_xml(p, especeToId, compteurId);
    for (const Inhibiteur& i : r->inhibiteursNS)
        remplirEspeceToId2_xml(i.nom, especeToId, compteurId);
    for (const Inhibiteur& i : r->inhibiteursS)
        remplirEspeceToId2_xml(i.nom, especeToId, compteurId);
}

void remplirEspeceToId2_xml(const string& nom, map<string, string>& especeToId, int& compteurId)
{
    if (especeToId.count(nom) != 0)
        return;
    string id = "s";
    id += itos(++compteurId);
    especeToId.emplace(nom, std::move(id));
}

namespace {

// The inhibitor names of a reaction, each list sorted, as memeInhibiteurs
// compares them.
string cleInhibiteurs(const Reaction& r)
{
    string cle;
    for (const vector<Inhibiteur>* liste : {&r.inhibiteursNS, &r.inhibiteursS}) {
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

void trierInhibiteurs(Reaction& r)
{
    std::sort(r.inhibiteursNS.begin(), r.inhibiteursNS.end());
    std::sort(r.inhibiteursS.begin(), r.inhibiteursS.end());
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
};

Fusion calculerFusion(vector<Reaction*>& reactions)
{
    const size_t n = reactions.size();
    Fusion f{vector<char>(n, 0), vector<vector<size_t>>(n)};
    // Groups with equal names and equal inhibitor list sizes, in list order.
    std::unordered_map<string, vector<size_t>> groupes;
    vector<string> cles(n);
    for (size_t k = 0; k < n; ++k) {
        const Reaction& r = *reactions[k];
        cles[k] = r.cleSubstrats() + '\n' + r.cleProduits() + '\n' + std::to_string(r.inhibiteursNS.size()) + ' '
                + std::to_string(r.inhibiteursS.size());
        groupes[cles[k]].push_back(k);
    }
    for (auto& [cle, membres] : groupes) {
        if (membres.size() < 2)
            continue;
        // Within a group: same inhibitor names, merged into the first.
        std::unordered_map<string, vector<size_t>> classes;
        for (size_t k : membres)
            classes[cleInhibiteurs(*reactions[k])].push_back(k);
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
            if (!tries) {
                for (size_t m : membres)
                    trierInhibiteurs(*reactions[m]);
                tries = true;
            }
            for (size_t autre : classes[cleInhibiteurs(*reactions[k])]) {
                if (autre <= k || f.fusionnee[autre])
                    continue;
                f.fusionnee[autre] = 1;
                f.absorbees[k].push_back(autre);
                --vivantes;
            }
        }
    }
    return f;
}

} // namespace

string ecritureReactions_xml(vector<Reaction*>& reactions, map<string, string>& especeToId,
                             vector<Reaction*>& reactionsEcrites, int& compteurId)
{
    if (reactions.empty())
        return string();
    const string modifierTag = Requete::_wrong_modifier_tag ? "speciesReference" : "modifierSpeciesReference";
    auto ligneModificateur = [&](string& texte, const string& id, const char* sbo) {
        texte += "                    <" + modifierTag + " species=\"" + id + "\" sboTerm=\"" + sbo + "\" />\n";
    };
    auto listeReferences = [&](string& texte, const vector<string>& noms, const char* element) {
        if (noms.empty())
            return;
        texte += string("                <") + element + ">\n";
        for (const string& nom : noms)
            texte += "                    <speciesReference species=\"" + especeToId[nom]
                   + "\">\n                    </speciesReference>\n";
        texte += string("                </") + element + ">\n";
    };

    // The references are written from the lists as they stand before the
    // merging, which may sort them afterwards.
    vector<string> references(reactions.size());
    for (size_t k = 0; k < reactions.size(); ++k) {
        listeReferences(references[k], reactions[k]->substrats, "listOfReactants");
        listeReferences(references[k], reactions[k]->produits, "listOfProducts");
    }
    const Fusion fusion = calculerFusion(reactions);

    vector<Reaction*> ecrites;
    string texte = "        <listOfReactions>\n";
    for (size_t k = 0; k < reactions.size(); ++k) {
        if (fusion.fusionnee[k])
            continue;
        Reaction* R = reactions[k];
        ecrites.push_back(R);
        reactionsEcrites.push_back(R);
        texte += "            <reaction id=\"re" + itos(++compteurId) + "\" reversible=\""
               + (R->reversible ? "true" : "false") + "\">\n";
        texte += references[k];
        texte += "                <listOfModifiers>\n";
        ligneModificateur(texte, especeToId[cleEnzyme(*R)], "SBO:0000460");
        vector<string> ecEcrits{R->numeroEC};
        for (size_t autre : fusion.absorbees[k]) {
            const Reaction* O = reactions[autre];
            if (std::find(ecEcrits.begin(), ecEcrits.end(), O->numeroEC) == ecEcrits.end()) {
                ligneModificateur(texte, especeToId[cleEnzyme(*O)], "SBO:0000460");
                ecEcrits.push_back(O->numeroEC);
            }
        }
        // Identifiers are "s" and digits, so the case-insensitive test of
        // whether one is already written is a plain set lookup.
        std::unordered_set<string> inhibiteursEcrits;
        for (const vector<Inhibiteur>* liste : {&R->inhibiteursS, &R->inhibiteursNS}) {
            for (const Inhibiteur& i : *liste) {
                const string& id = especeToId[i.nom];
                if (inhibiteursEcrits.insert(id).second)
                    ligneModificateur(texte, id, "SBO:0000020");
            }
        }
        texte += "                </listOfModifiers>\n            </reaction>\n";
    }
    texte += "        </listOfReactions>\n";
    reactions = std::move(ecrites);
    return texte;
}

void ecritureReseau_xml(const string& fichier, const string& entete, const string& compartiments,
                        const string& especes, const string& reactionsTexte)
{
    std::ofstream sortie(fichier, std::ios::out | std::ios::trunc);
    if (!sortie) {
        std::cerr << "Unable to open " << fichier << std::endl;
        terminer(1);
    }
    sortie << entete << compartiments << especes << reactionsTexte << "    </model>\n</sbml>\n";
    sortie.close();
    if (!sortie) {
        std::cerr << "Unable to write to file " << fichier << std::endl;
        terminer(1);
    }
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
