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

#include "records/ListeOrdonnee.h"

class Traitement;

class TraitementRapide {
public:
    explicit TraitementRapide(Traitement& traitement) : t_(traitement) {}
    // The distance switch, then the attachment of the inhibitors.
    void executer();

private:
    Traitement& t_;

    void distance1();
    int joindre(int e, int s);
    void attacherInhibiteurs();
};
