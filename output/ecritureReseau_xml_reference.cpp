// The reference form of the SBML writer's entry (see ecritureReseau.h): the
// document built in memory by lecture_xml, then written in one pass.
#include "output/ecritureReseau.h"

#include <string>
#include <vector>

void ecritureReseau_xml(std::vector<Reaction*>& reactions, const std::string& fichier,
                        const Interrupteurs& interrupteurs)
{
    const std::string entete = ecritureEntete_xml();
    const std::string compartiments = ecritureCompartiment_xml();
    std::string especes;
    std::string reactionsTexte;
    lecture_xml(reactions, especes, reactionsTexte, interrupteurs);
    ecritureReseau_xml(fichier, entete, compartiments, especes, reactionsTexte);
}
