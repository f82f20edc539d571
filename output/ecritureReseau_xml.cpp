// The SBML writer in its plain form: every species registered in a
// name-ordered table, the listOfReactions built in memory with the merge
// scan that compares each written reaction with every later one, then the
// document written in one pass. The reference build writes documents with
// it; the streamed writer of SbmlFlux.cpp must write the same bytes.
#include "output/ecritureReseau.h"

#include "files/FichierSortie.h"
#include "output/RapportsSortie.h"
#include "output/LignesSbml.h"

#include "records/Reaction.h"
#include "records/fonctions.h"

#include <algorithm>
#include <iostream>

using std::map;
using std::string;
using std::vector;

namespace {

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

} // namespace

string echappementXml(const string& nom)
{
    // The document is UTF-8 XML: the markup characters become entities, a
    // byte that is no part of a valid UTF-8 sequence is taken as the Latin-1
    // character of that code, and a control character that XML does not
    // allow (below 0x20, but for tab, line feed and carriage return) becomes
    // the replacement character. DEL (0x7F) is allowed by XML 1.0; it is
    // replaced all the same, as the control character it is, which no
    // metabolite or enzyme name means to carry.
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

void ligneEspece(string& texte, const string& id, const string& nom)
{
    texte += DEBUT_ESPECE;
    texte += id;
    texte += NOM_ESPECE;
    texte += echappementXml(nom);
    texte += FIN_ESPECE;
}

string texteEspeces(const map<string, string>& especeToId)
{
    if (especeToId.empty())
        return string();
    string especes(OUVERTURE_ESPECES);
    for (const auto& [nom, id] : especeToId)
        ligneEspece(especes, id, nom);
    especes += FERMETURE_ESPECES;
    return especes;
}

void compterReactions(size_t nombre, const Interrupteurs& interrupteurs)
{
    if (interrupteurs.verbose)
        std::cerr << "Number of reactions found: " << nombre << std::endl;
}

void lecture_xml(vector<Reaction*>& reactions, string& especes, string& reactionsTexte,
                 const Interrupteurs& interrupteurs)
{
    map<string, string> especeToId;
    int compteurId = 0;
    vector<Reaction*> reactionsEcrites;
    for (size_t k = 0; k < reactions.size(); ++k)
        remplirEspeceToId_xml(reactions[k], especeToId, compteurId, interrupteurs);
    reactionsTexte = ecritureReactions_xml(reactions, especeToId, reactionsEcrites, compteurId, interrupteurs);
    especes = texteEspeces(especeToId);
    compterReactions(reactionsEcrites.size(), interrupteurs);
}

void remplirEspeceToId_xml(Reaction* const& r, map<string, string>& especeToId, int& compteurId,
                           const Interrupteurs& interrupteurs)
{
    remplirEspeceToId2_xml(cleEnzyme(*r, interrupteurs), especeToId, compteurId);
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

string ecritureReactions_xml(vector<Reaction*>& reactions, map<string, string>& especeToId,
                             vector<Reaction*>& reactionsEcrites, int& compteurId, const Interrupteurs& interrupteurs)
{
    // An empty list element is invalid SBML: an empty network has none.
    if (reactions.empty())
        return string();
    auto id = [&](const string& nom) -> const string& { return especeToId[nom]; };
    string texte(OUVERTURE_REACTIONS);
    size_t p = 0;
    const string debut = debutModificateur(interrupteurs);
    while (p < reactions.size()) {
        Reaction* R = reactions[p];
        reactionsEcrites.push_back(R);
        ++p;
        ouvertureReaction(texte, ++compteurId, R->reversible);
        listeReferences(texte, R->substrats, REACTIFS, id);
        listeReferences(texte, R->produits, PRODUITS, id);
        texte += OUVERTURE_MODIFICATEURS;
        ligneModificateur(texte, debut, id(cleEnzyme(*R, interrupteurs)), FIN_ENZYME);
        // Every later reaction with the same names and inhibitors is merged
        // into R: one enzyme line per new EC number, and it leaves the list.
        vector<string> ecEcrits{R->numeroEC};
        size_t q = p;
        while (q < reactions.size()) {
            Reaction* O = reactions[q];
            if (!(R->memeReaction(O) && R->memeInhibiteurs(O))) {
                ++q;
                continue;
            }
            if (std::find(ecEcrits.begin(), ecEcrits.end(), O->numeroEC) == ecEcrits.end()) {
                ligneModificateur(texte, debut, id(cleEnzyme(*O, interrupteurs)), FIN_ENZYME);
                ecEcrits.push_back(O->numeroEC);
            }
            reactions.erase(reactions.begin() + static_cast<std::ptrdiff_t>(q));
        }
        vector<string> inhibiteursEcrits;
        for (const ListeInhibiteurs* liste : {&R->inhibiteursS, &R->inhibiteursNS})
            for (const Inhibiteur& i : *liste) {
                const string& ident = id(i.nom);
                if (estPresent(ident, inhibiteursEcrits))
                    continue;
                inhibiteursEcrits.push_back(ident);
                ligneModificateur(texte, debut, ident, FIN_INHIBITEUR);
            }
        texte += FERMETURE_REACTION;
    }
    texte += FERMETURE_REACTIONS;
    return texte;
}

void ecritureReseau_xml(const string& fichier, const string& entete, const string& compartiments,
                        const string& especes, const string& reactionsTexte)
{
    FichierSortie sortie(fichier);
    if (!sortie.ouvert())
        ouvertureImpossible(fichier);
    sortie.flux() << entete << compartiments << especes << reactionsTexte << FERMETURE_DOCUMENT;
    if (!sortie.achever())
        ecritureImpossible(fichier);
}

