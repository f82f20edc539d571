/*
 * Inserts reactions and their linked reactions into the ordered result list, skipping tries that
 * cannot change the outcome. A refused reaction is remembered with its run number and that run's
 * version. While the version holds, the reaction is not tried again, and its level-0 position is
 * parked in enAttente_ under that run. When an insertion changes a run, serieChangee hands the
 * parked positions to reprendre. reprendre puts each one back into the active lists of every
 * loaded list that holds it, or into the heap of the walk under way when that walk has still to
 * reach it. marcher drains the lists it walks, so later walks see only positions put back.
 */
#include "join/InsertionLiens.h"

#include <algorithm>

bool InsertionLiens::insererReaction(Reaction& r)
{
    if (liste_.contient(&r))
        return true;
    if (!liste_.inserer(r))
        return false;
    // A successful insertion changes its run, so the positions parked under that run are woken
    // here; otherwise they would stay out of their lists.
    serieChangee(r);
    return true;
}

int InsertionLiens::insererLiens(const Reaction& r)
{
    int inseres = 0;
    // Without a recipe there is no level-0 source, so a refusal is only remembered, not parked.
    // Each call walks the full list again, skipping refusals whose run is unchanged.
    if (!r.recetteLiens) {
        for (Reaction* lie : r.reactionsLiees)
            inseres += essayer(lie, nullptr, 0);
        return inseres;
    }
    const RecetteLiens& recette = *r.recetteLiens;
    const ListesNiveau0* source = recette.source.get();
    if (!recette.sequence)
        return marcher(source, recette.listes); // ascending list numbers, each once
    // The lists one after the other, repeats kept.
    for (const std::uint32_t& l : recette.listes)
        inseres += marcher(source, std::span<const std::uint32_t>(&l, 1));
    return inseres;
}

InsertionLiens::EtatSource& InsertionLiens::autreEtat(const ListesNiveau0* source)
{
    for (size_t k = 0; k < sources_.size(); ++k)
        if (sources_[k].first == source) {
            derniereSource_ = k;
            return *sources_[k].second;
        }
    auto e = std::make_unique<EtatSource>();
    e->listes.resize(source->listes.size());
    sources_.emplace_back(source, std::move(e));
    derniereSource_ = sources_.size() - 1;
    return *sources_.back().second;
}

std::vector<std::uint32_t>& InsertionLiens::active(EtatSource& e, const ListesNiveau0* source, std::uint32_t l)
{
    Liste& liste = e.listes[l];
    if (!liste.chargee) {
        liste.chargee = true;
        liste.actives = source->listes[l];
        for (std::uint32_t p : liste.actives) {
            // premierLien grows to at least p+1 and at least doubles, filled with AUCUN. For
            // example, size 4 and p 9 gives max(10, 8) = 10.
            if (e.premierLien.size() <= p)
                e.premierLien.resize(std::max<size_t>(p + 1, 2 * e.premierLien.size()), AUCUN);
            // Pushes list l onto the front of p's chain, so reprendre can find every loaded list
            // that holds p.
            e.liens.emplace_back(l, e.premierLien[p]);
            e.premierLien[p] = static_cast<std::uint32_t>(e.liens.size() - 1);
        }
    }
    std::vector<std::uint32_t>& positions = liste.actives;
    return positions;
}

int InsertionLiens::marcher(const ListesNiveau0* source, std::span<const std::uint32_t> listes)
{
    // The positions still worth a try leave their lists: they are tried now.
    EtatSource& e = etat(source);
    std::vector<std::uint32_t> positions;
    if (listes.size() == 1) {
        // One list is ascending already, each position once.
        positions.swap(active(e, source, listes.front()));
    } else {
        for (std::uint32_t l : listes) {
            std::vector<std::uint32_t>& a = active(e, source, l);
            positions.insert(positions.end(), a.begin(), a.end());
            a.clear();
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    }
    // Nothing to try: no walk, and nothing can be put back into it.
    if (positions.empty())
        return 0;

    Marche marche;
    marche.source = source;
    marche.listes = listes;
    Marche* englobante = marche_;
    marche_ = &marche;
    int inseres = 0;
    size_t i = 0;
    bool premier = true;
    std::uint32_t precedente = 0;
    // Ascending positions, merging those put back on the way.
    while (i < positions.size() || !marche.reprises.empty()) {
        std::uint32_t p;
        // On a tie the put-back position is taken first, and the equal walk position is then
        // skipped by the precedente test. For example, positions 2 and 5, with 4 put back while
        // trying 2, are tried as 2, 4, 5.
        if (!marche.reprises.empty() && (i == positions.size() || marche.reprises.top() <= positions[i])) {
            p = marche.reprises.top();
            marche.reprises.pop();
        } else {
            p = positions[i++];
        }
        if (!premier && p == precedente)
            continue;
        premier = false;
        precedente = p;
        marche.curseur = p;
        inseres += essayer(source->base + p, source, p);
    }
    marche_ = englobante;
    return inseres;
}

int InsertionLiens::essayer(Reaction* r, const ListesNiveau0* source, std::uint32_t p)
{
    if (liste_.contient(r))
        return 0;
    const Refus* refus = refusees_.trouver(r);
    if (refus != nullptr && liste_.serie(refus->serie).version == refus->version) {
        if (source != nullptr)
            attendre(refus->serie, source, p);
        return 0;
    }
    if (liste_.inserer(*r)) {
        serieChangee(*r);
        return 1;
    }
    const std::uint32_t serie = liste_.serie(*r);
    *refusees_.inserer(r).first = Refus{serie, liste_.serie(serie).version};
    if (source != nullptr)
        attendre(serie, source, p);
    return 0;
}

void InsertionLiens::serieChangee(const Reaction& r)
{
    const std::uint32_t serie = liste_.serie(r);
    if (serie >= enAttente_.size() || enAttente_[serie].empty())
        return;
    // Moved out and emptied: woken positions stop waiting, and any refused again are parked anew.
    const std::vector<Place> attente = std::move(enAttente_[serie]);
    enAttente_[serie] = {};
    for (const auto& [source, p] : attente)
        reprendre(source, p);
}

void InsertionLiens::reprendre(const ListesNiveau0* source, std::uint32_t p)
{
    bool dansLaMarche = false;
    EtatSource& e = etat(source);
    for (std::uint32_t lien = e.premierLien[p]; lien != AUCUN; lien = e.liens[lien].second) {
        const std::uint32_t l = e.liens[lien].first;
        // The walk under way reaches it still: it is tried there.
        if (marche_ != nullptr && marche_->source == source && p > marche_->curseur
            && std::binary_search(marche_->listes.begin(), marche_->listes.end(), l)) {
            dansLaMarche = true;
            continue;
        }
        std::vector<std::uint32_t>& positions = e.listes[l].actives;
        // A sorted insertion without duplicates keeps actives ascending, each position once, as
        // marcher expects.
        const auto place = std::lower_bound(positions.begin(), positions.end(), p);
        if (place == positions.end() || *place != p)
            positions.insert(place, p);
    }
    if (dansLaMarche)
        marche_->reprises.push(p);
}

void InsertionLiens::attendre(std::uint32_t serie, const ListesNiveau0* source, std::uint32_t p)
{
    if (enAttente_.size() <= serie)
        enAttente_.resize(std::max<size_t>(serie + 1, 2 * enAttente_.size()));
    std::vector<Place>& attente = enAttente_[serie];
    // Only the last entry is compared, so repeated parkings in a row collapse to one.
    if (attente.empty() || attente.back() != Place(source, p))
        attente.emplace_back(source, p);
}
