// Insertion of the reactions that meet, and of the reactions linked to
// them, into the result list of the fast processing.
//
// It must give what the ordered insertion (insertReaction) gives when each
// reaction's links are inserted from their full list, in order: the
// straightforward processing tries every linked reaction at every turn.
// Here a linked reaction is tried again only when that can change
// something: not when it is already in the list, and not when the list
// refused it and the run of equal keys it would join (ListeOrdonnee.h) has
// gained no reaction since, since the same walk would refuse it again and
// sort nothing new. A hub metabolite links thousands of reactions to each
// of thousands of others; this keeps their insertion near linear.
//
// Positions of level 0 that a walk drains stay out of their lists until
// their run changes; when it changes, they go back at once, and those that
// the walk under way has still to reach are tried in this same walk, as
// the straightforward insertion would try them at their turn. The
// differential family "layered" aims at this.
#pragma once

#include "records/Liens.h"
#include "records/ListeOrdonnee.h"
#include "records/Reaction.h"
#include "records/TablePlate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <span>
#include <utility>
#include <vector>

class InsertionLiens {
public:
    explicit InsertionLiens(ListeOrdonnee<Reaction*>& liste) : liste_(liste) {}

    // One reaction; true when it went in (or was already there).
    bool insererReaction(Reaction& r);
    // The linked reactions of r, in their order; returns how many went in.
    int insererLiens(const Reaction& r);

private:
    // A position of one level 0, by its source.
    using Place = std::pair<const ListesNiveau0*, std::uint32_t>;
    // What is known of the lists of one level 0.
    struct Liste {
        // The positions still worth a try, ascending, once the list is loaded.
        std::vector<std::uint32_t> actives;
        bool chargee = false;
    };
    struct EtatSource {
        std::vector<Liste> listes;
        // Per position, the lists loaded so far that hold it, chained (in
        // no order that matters): the first link of each position, and per
        // link its list and the next link.
        std::vector<std::uint32_t> premierLien;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> liens;
    };
    static constexpr std::uint32_t AUCUN = 0xffffffffu;
    struct Refus {
        std::uint32_t serie; // its number in the list
        std::uint64_t version;
    };
    // The walk under way: its source, its lists and how far it has come.
    struct Marche {
        const ListesNiveau0* source = nullptr;
        std::span<const std::uint32_t> listes; // ascending
        std::uint32_t curseur = 0;
        // Positions put back during the walk that it has still to reach.
        std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> reprises;
    };

    ListeOrdonnee<Reaction*>& liste_;
    // A run's reactions all link into the two levels 0 at most: a few
    // sources, looked up by a walk (the last one found first).
    std::vector<std::pair<const ListesNiveau0*, std::unique_ptr<EtatSource>>> sources_;
    size_t derniereSource_ = 0;
    TablePlate<const Reaction*, Refus, HachageAdresse> refusees_;
    // Refused positions, by the number of the run that refused them, waiting
    // for it to change.
    std::vector<std::vector<Place>> enAttente_;
    Marche* marche_ = nullptr;

    EtatSource& etat(const ListesNiveau0* source)
    {
        if (derniereSource_ < sources_.size() && sources_[derniereSource_].first == source)
            return *sources_[derniereSource_].second;
        return autreEtat(source);
    }
    EtatSource& autreEtat(const ListesNiveau0* source);
    std::vector<std::uint32_t>& active(EtatSource& e, const ListesNiveau0* source, std::uint32_t l);
    // Walks the union of the lists (ascending positions, each once).
    int marcher(const ListesNiveau0* source, std::span<const std::uint32_t> listes);
    int essayer(Reaction* r, const ListesNiveau0* source, std::uint32_t p);
    void serieChangee(const Reaction& r);
    void reprendre(const ListesNiveau0* source, std::uint32_t p);
    void attendre(std::uint32_t serie, const ListesNiveau0* source, std::uint32_t p);
};
