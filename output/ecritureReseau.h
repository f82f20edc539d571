// Writers of the result network: the SBML document, the plain-text list of
// equations and the tab-separated reaction list.
#pragma once

#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "records/Reaction.h"

struct Interrupteurs;

// SBML Level 2 Version 4 document of the result list, written to fichier.
// Reactions merged into an earlier one (same substrates, products and
// inhibitors) are erased from the list. It has two forms, chosen when the
// program is built: the document built in memory by lecture_xml with the
// merge scan of ecritureReactions_xml (the reference build), and the
// streamed writer of SbmlFlux.cpp, which must write the same bytes, print
// the same count and leave the list and the reactions as they leave them.
// Of the run's switches it reads use_ec_number (-ec), wrong_modifier_tag
// (-wmt) and verbose (-v, the count of written reactions).
void ecritureReseau_xml(std::vector<Reaction*>& reactions, const std::string& fichier,
                        const Interrupteurs& interrupteurs);
// Writes the five texts to fichier; a file that cannot be opened or written
// ends the run.
void ecritureReseau_xml(const std::string& fichier, const std::string& entete, const std::string& compartiments,
                        const std::string& especes, const std::string& reactionsTexte);
// Registers every species, builds the reactions text (merging) and the
// species text, and prints the count of written reactions under -v.
void lecture_xml(std::vector<Reaction*>& reactions, std::string& especes, std::string& reactionsTexte,
                 const Interrupteurs& interrupteurs);
// Registers the species names of one reaction: enzyme key, substrates,
// products, then inhibitors (NS list, then S list).
void remplirEspeceToId_xml(Reaction* const& r, std::map<std::string, std::string>& especeToId, int& compteurId,
                           const Interrupteurs& interrupteurs);
// Gives a new name the identifier "s" + the next counter value.
void remplirEspeceToId2_xml(const std::string& nom, std::map<std::string, std::string>& especeToId, int& compteurId);
// The listOfReactions text: each reaction is compared with every later one
// and absorbs those with the same names (memeReaction) and the same
// inhibitors (memeInhibiteurs), which leave the list.
std::string ecritureReactions_xml(std::vector<Reaction*>& reactions, std::map<std::string, std::string>& especeToId,
                                  std::vector<Reaction*>& reactionsEcrites, int& compteurId,
                                  const Interrupteurs& interrupteurs);
std::string ecritureEntete_xml(const std::string& inutilise = std::string());
std::string ecritureCompartiment_xml();
// An absolute form of a path, from the working directory. No stage of a run calls it (uncalled/operations.cpp).
std::string nomAbsolu_xml(const std::string& chemin);

// The name as it may stand in an XML attribute value.
std::string echappementXml(const std::string& nom);

// Plain-text network file of -mto: one equation per reaction,
// "EC : A + B = P" (reversible) or "EC : A + B => P". A file that cannot
// be opened or written ends the run.
void ecritureReseau_mto(const std::vector<Reaction*>& reactions, const std::string& fichier);
// Reaction list of -l, in the nine-column layout of the reactions file
// (missing kinetic values written "?"). A file that cannot be opened or
// written is reported and false returned; the run goes on.
bool ecritureListeReaction(const std::vector<Reaction*>& reactions, std::string& fichier);
// Both have two forms, chosen when the program is built: the writers below,
// which insert each piece into the stream (ecritureReseau_mto.cpp and
// ecritureListe.cpp; the reference build), and the buffered ones of
// TexteTampon.cpp, which must write the same bytes.
void ecritureReseau_mto_flux(const std::vector<Reaction*>& reactions, const std::string& fichier);
bool ecritureListeReaction_flux(const std::vector<Reaction*>& reactions, const std::string& fichier);
// Writes the elements joined by separateur.
void ajout_vecteur_flux(const std::vector<std::string>& valeurs, std::ostream& flux, std::string separateur);
// The same for the lists of a reaction.
void ajout_vecteur_flux(const ListeNoms& valeurs, std::ostream& flux, std::string separateur);
void ajout_vecteur_flux(const ListeValeurs& valeurs, std::ostream& flux, std::string separateur);
// Writes the values joined by separateur: 100000 as "?", others in the
// stream's default format (six significant digits).
void ajout_vecteur_flux(const std::vector<float>& valeurs, std::ostream& flux, std::string separateur);
