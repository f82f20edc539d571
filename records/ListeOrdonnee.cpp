#include "records/ListeOrdonnee.h"

#include <algorithm>

namespace {

Reaction& reaction(Reaction& r) { return r; }
Reaction& reaction(Reaction* r) { return *r; }

void trier(std::vector<std::string>& noms)
{
    if (!std::is_sorted(noms.begin(), noms.end()))
        std::sort(noms.begin(), noms.end());
}

Reaction* adresse(Reaction&) { return nullptr; }
Reaction* adresse(Reaction* r) { return r; }

} // namespace

CleReaction cle(const Reaction& r)
{
    return CleReaction{r.numeroEC, r.contexte, r.substrats.size(), r.produits.size()};
}

template <typename Element>
const typename ListeOrdonnee<Element>::Serie* ListeOrdonnee<Element>::serie(const Reaction& r) const
{
    const auto it = series_.find(cle(r));
    return it == series_.end() ? nullptr : &it->second;
}

template <typename Element>
bool ListeOrdonnee<Element>::inserer(Reaction& r)
{
    if constexpr (std::is_pointer_v<Element>) {
        if (adresses_.count(&r) != 0)
            return true;
        Serie* s = placer(r);
        if (s == nullptr)
            return false;
        s->elements.insert(s->elements.begin(), &r);
        adresses_.insert(&r);
        return true;
    } else {
        Serie* s = placer(r);
        if (s == nullptr)
            return false;
        s->elements.insert(s->elements.begin(), r);
        return true;
    }
}

template <typename Element>
bool ListeOrdonnee<Element>::inserer(Reaction&& r)
{
    if constexpr (std::is_pointer_v<Element>) {
        return inserer(r);
    } else {
        Serie* s = placer(r);
        if (s == nullptr)
            return false;
        s->elements.insert(s->elements.begin(), std::move(r));
        return true;
    }
}

template <typename Element>
typename ListeOrdonnee<Element>::Serie* ListeOrdonnee<Element>::placer(Reaction& r)
{
    const CleReaction k = cle(r);
    auto it = series_.lower_bound(k);
    const bool serieExiste = it != series_.end() && !(k < it->first);
    if (serieExiste) {
        std::vector<Element>& elements = it->second.elements;
        // The walk: each stored reaction of the run is compared by operator<,
        // which sorts its substrates, and its products too when the
        // substrates are equal; the walk passes it when both are equal.
        size_t passes = 0;
        for (; passes < elements.size(); ++passes) {
            Reaction& e = reaction(elements[passes]);
            trier(e.substrats);
            const bool memesSubstrats = e.cleSubstrats() == r.cleSubstrats();
            if (memesSubstrats)
                trier(e.produits);
            if (!memesSubstrats || e.cleProduits() != r.cleProduits())
                break;
        }
        if (passes > 0)
            return nullptr;
    }
    // The reaction before the stop point is the last of the previous run: its
    // operator!= sorts its substrates when EC number, qualifier and substrate
    // count are r's (its product count then differs).
    if (it != series_.begin()) {
        auto precedent = std::prev(it);
        Reaction& p = reaction(precedent->second.elements.back());
        if (p.numeroEC == r.numeroEC && p.contexte == r.contexte && p.substrats.size() == r.substrats.size())
            trier(p.substrats);
    }
    if (!serieExiste)
        it = series_.emplace_hint(it, k, Serie{});
    ++it->second.version;
    return &it->second;
}

template <typename Element>
void ListeOrdonnee<Element>::charger(const std::vector<Element>& liste)
{
    series_.clear();
    adresses_.clear();
    for (const Element& e : liste) {
        Reaction& r = reaction(const_cast<Element&>(e));
        series_[cle(r)].elements.push_back(e);
        if (Reaction* a = adresse(const_cast<Element&>(e)))
            adresses_.insert(a);
    }
}

template <typename Element>
std::vector<Element> ListeOrdonnee<Element>::aplatir() const
{
    std::vector<Element> liste;
    for (const auto& [k, s] : series_)
        liste.insert(liste.end(), s.elements.begin(), s.elements.end());
    return liste;
}

template <typename Element>
std::vector<Element> ListeOrdonnee<Element>::aplatirEtVider()
{
    std::vector<Element> liste;
    for (auto& [k, s] : series_)
        for (Element& e : s.elements)
            liste.push_back(std::move(e));
    series_.clear();
    adresses_.clear();
    return liste;
}

template class ListeOrdonnee<Reaction>;
template class ListeOrdonnee<Reaction*>;
