// The lines of an SBML reaction element, shared by both forms of the SBML
// writer: the reference one of ecritureReseau_xml.cpp and the streamed one
// of SbmlFlux.cpp.
#pragma once

#include "query/Interrupteurs.h"
#include "records/Reaction.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The end of a modifier line, behind the species identifier: the enzyme
// and the inhibitor roles.
inline constexpr std::string_view FIN_ENZYME = "\" sboTerm=\"SBO:0000460\" />\n";
inline constexpr std::string_view FIN_INHIBITEUR = "\" sboTerm=\"SBO:0000020\" />\n";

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

// fin: FIN_ENZYME or FIN_INHIBITEUR.
inline void ligneModificateur(std::string& texte, const std::string& debut, const std::string& ident,
                              std::string_view fin)
{
    texte += debut;
    texte += ident;
    texte += fin;
}

inline constexpr std::string_view DEBUT_REACTION = "            <reaction id=\"re";
inline constexpr std::string_view REACTION_REVERSIBLE = "\" reversible=\"true\">\n";
inline constexpr std::string_view REACTION_IRREVERSIBLE = "\" reversible=\"false\">\n";

inline void ouvertureReaction(std::string& texte, int numero, bool reversible)
{
    texte += DEBUT_REACTION;
    texte += std::to_string(numero);
    texte += reversible ? REACTION_REVERSIBLE : REACTION_IRREVERSIBLE;
}

// The list elements of the substrates and of the products, and the lines
// of one reference.
struct ElementListe {
    std::string_view ouverture;
    std::string_view fermeture;
};
inline constexpr ElementListe REACTIFS{"                <listOfReactants>\n", "                </listOfReactants>\n"};
inline constexpr ElementListe PRODUITS{"                <listOfProducts>\n", "                </listOfProducts>\n"};
inline constexpr std::string_view DEBUT_REFERENCE = "                    <speciesReference species=\"";
inline constexpr std::string_view FIN_REFERENCE = "\">\n                    </speciesReference>\n";

// The references of a list of names; an empty list element is invalid
// SBML, so an empty list writes nothing. id gives a name's identifier.
template <typename Identifiant>
void listeReferences(std::string& texte, const ListeNoms& noms, const ElementListe& element, Identifiant&& id)
{
    if (noms.empty())
        return;
    texte += element.ouverture;
    for (const Nom& nom : noms) {
        texte += DEBUT_REFERENCE;
        texte += id(nom);
        texte += FIN_REFERENCE;
    }
    texte += element.fermeture;
}

inline constexpr std::string_view OUVERTURE_ESPECES = "        <listOfSpecies>\n";
inline constexpr std::string_view FERMETURE_ESPECES = "        </listOfSpecies>\n";

// One species element of the listOfSpecies: its identifier and its
// escaped name between these.
inline constexpr std::string_view DEBUT_ESPECE = "            <species id=\"";
inline constexpr std::string_view NOM_ESPECE = "\" name=\"";
inline constexpr std::string_view FIN_ESPECE = "\" compartment=\"default\">\n            </species>\n";
void ligneEspece(std::string& texte, const std::string& id, const std::string& nom);

inline constexpr std::string_view OUVERTURE_MODIFICATEURS = "                <listOfModifiers>\n";
inline constexpr std::string_view FERMETURE_REACTION = "                </listOfModifiers>\n            </reaction>\n";
inline constexpr std::string_view OUVERTURE_REACTIONS = "        <listOfReactions>\n";
inline constexpr std::string_view FERMETURE_REACTIONS = "        </listOfReactions>\n";
inline constexpr std::string_view FERMETURE_DOCUMENT = "    </model>\n</sbml>\n";

// The listOfSpecies of a species table, in name order; empty for an empty
// table (an empty list element is invalid SBML).
std::string texteEspeces(const std::map<std::string, std::string>& especeToId);
// Prints the count of written reactions under -v.
void compterReactions(size_t nombre, const Interrupteurs& interrupteurs);
