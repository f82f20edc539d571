// The fast processing: the fast form of the processing of Traitement.h.
//
// It must leave the result list, its companions, metabolitesCommuns and the
// reactions themselves (the orders of their name lists, the inhibitors
// attached) exactly as connexion and rechercheInhibition do. Its lists are
// run-based ordered lists (ListeOrdonnee.h), so an insertion walks only the
// run of its own keys; linked reactions go in through InsertionLiens.h;
// the inhibitions text is read once and the records taken by one EC number
// and qualifier are built once and shared by all its reactions. The
// differential families "layered" and "random" aim at it.
#pragma once

#include "join/InsertionLiens.h"
#include "records/ListeOrdonnee.h"
#include "records/Nom.h"

class Traitement;

class TraitementRapide {
public:
    explicit TraitementRapide(Traitement& traitement) : t_(traitement), liens_(reseau_) {}
    // The distance switch, then the attachment of the inhibitors.
    void executer();

private:
    Traitement& t_;
    // The result list and its two companions, for all the rows of the
    // distance switch: they become the Traitement's vectors at the end.
    ListeOrdonnee<Reaction*> reseau_;
    ListeOrdonnee<Reaction*> entree_;
    ListeOrdonnee<Reaction*> sortie_;
    InsertionLiens liens_;
    // The names of metabolitesCommuns, by number, and those found by the
    // joins, put into it at the end, all at once.
    EnsembleNumeros communs_;
    std::vector<Nom> nouveauxCommuns_;

    void distance1();
    int joindre(int e, int s);
    void attacherInhibiteurs();
    friend class JointureRapide;
};
