// The lines of an SBML reaction element, shared by both forms of the SBML
// writer: the reference one of ecritureReseau_xml.cpp and the streamed one
// of SbmlFlux.cpp.
#pragma once

#include "query/Interrupteurs.h"
#include "records/Reaction.h"

#include <map>
#include <string>
#include <vector>

inline constexpr const char* SBO_ENZYME = "SBO:0000460";
inline constexpr const char* SBO_INHIBITEUR = "SBO:0000020";

// The species name of a reaction's enzyme: its EC number with -ec, else its
// enzyme name.
inline const Nom& cleEnzyme(const Reaction& r, const Interrupteurs& interrupteurs)
{
    return interrupteurs.use_ec_number ? r.numeroEC : r.nomEnzyme;
}

// The start of every modifier line, up to the species identifier; -wmt
// changes its element name.
inline std::string debutModificateur(const Interrupteurs& interrupteurs)
{
    return std::string("                    <")
         + (interrupteurs.wrong_modifier_tag ? "speciesReference" : "modifierSpeciesReference") + " species=\"";
}

inline void ligneModificateur(std::string& texte, const std::string& debut, const std::string& ident, const char* sbo)
{
    texte += debut;
    texte += ident;
    texte += "\" sboTerm=\"";
    texte += sbo;
    texte += "\" />\n";
}

inline void ouvertureReaction(std::string& texte, int numero, bool reversible)
{
    texte += "            <reaction id=\"re";
    texte += std::to_string(numero);
    texte += "\" reversible=\"";
    texte += reversible ? "true" : "false";
    texte += "\">\n";
}

// The references of a list of names; an empty list element is invalid
// SBML, so an empty list writes nothing. id gives a name's identifier.
template <typename Identifiant>
void listeReferences(std::string& texte, const ListeNoms& noms, const char* element, Identifiant&& id)
{
    if (noms.empty())
        return;
    texte += "                <";
    texte += element;
    texte += ">\n";
    for (const Nom& nom : noms) {
        texte += "                    <speciesReference species=\"";
        texte += id(nom);
        texte += "\">\n                    </speciesReference>\n";
    }
    texte += "                </";
    texte += element;
    texte += ">\n";
}

inline constexpr const char* OUVERTURE_ESPECES = "        <listOfSpecies>\n";
inline constexpr const char* FERMETURE_ESPECES = "        </listOfSpecies>\n";

// One species element of the listOfSpecies.
void ligneEspece(std::string& texte, const std::string& id, const std::string& nom);

inline constexpr const char* OUVERTURE_MODIFICATEURS = "                <listOfModifiers>\n";
inline constexpr const char* FERMETURE_REACTION = "                </listOfModifiers>\n            </reaction>\n";
inline constexpr const char* OUVERTURE_REACTIONS = "        <listOfReactions>\n";
inline constexpr const char* FERMETURE_REACTIONS = "        </listOfReactions>\n";
inline constexpr const char* FERMETURE_DOCUMENT = "    </model>\n</sbml>\n";

// The listOfSpecies of a species table, in name order; empty for an empty
// table (an empty list element is invalid SBML).
std::string texteEspeces(const std::map<std::string, std::string>& especeToId);
// Prints the count of written reactions under -v.
void compterReactions(size_t nombre, const Interrupteurs& interrupteurs);
