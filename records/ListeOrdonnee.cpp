#include "records/ListeOrdonnee.h"

#include <algorithm>
#include <tuple>

namespace {

Reaction& reaction(Reaction& r) { return r; }
Reaction& reaction(Reaction* r) { return *r; }

Reaction* adresse(Reaction&) { return nullptr; }
Reaction* adresse(Reaction* r) { return r; }

// The sort that memeContenu applies to the list it is called on.
void trier(std::vector<Nom>& noms)
{
    if (!std::is_sorted(noms.begin(), noms.end()))
        std::sort(noms.begin(), noms.end());
}

CleGroupe groupe(const Reaction& r)
{
    return CleGroupe{r.numeroEC, r.contexte, r.substrats.size()};
}

} // namespace

bool CleGroupe::operator<(const CleGroupe& o) const
{
    if (const int c = numeroEC.compare(o.numeroEC); c != 0)
        return c < 0;
    if (const int c = contexte.compare(o.contexte); c != 0)
        return c < 0;
    return substrats < o.substrats;
}

size_t HachageCleGroupe::operator()(const CleGroupe& c) const
{
    return (static_cast<size_t>(c.numeroEC.numero()) * 0x9e3779b97f4a7c15ULL)
         ^ (static_cast<size_t>(c.contexte.numero()) * 0xc2b2ae3d27d4eb4fULL) ^ c.substrats;
}

template <typename Element>
const typename ListeOrdonnee<Element>::Serie* ListeOrdonnee<Element>::serie(const Reaction& r) const
{
    const auto g = groupes_.find(groupe(r));
    if (g == groupes_.end())
        return nullptr;
    const auto it = g->second.find(r.produits.size());
    return it == g->second.end() ? nullptr : &it->second;
}

template <typename Element>
std::vector<const CleGroupe*> ListeOrdonnee<Element>::groupesTries() const
{
    std::vector<const CleGroupe*> cles;
    cles.reserve(groupes_.size());
    for (const auto& [c, series] : groupes_)
        cles.push_back(&c);
    std::sort(cles.begin(), cles.end(), [](const CleGroupe* a, const CleGroupe* b) { return *a < *b; });
    return cles;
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
        s->elements.push_back(&r);
        adresses_.insert(&r);
        return true;
    } else {
        Serie* s = placer(r);
        if (s == nullptr)
            return false;
        s->elements.push_back(r);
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
        s->elements.push_back(std::move(r));
        return true;
    }
}

template <typename Element>
typename ListeOrdonnee<Element>::Serie* ListeOrdonnee<Element>::placer(Reaction& r)
{
    std::map<size_t, Serie>& series = groupes_[groupe(r)];
    const size_t np = r.produits.size();
    auto it = series.lower_bound(np);
    const bool serieExiste = it != series.end() && it->first == np;
    if (serieExiste) {
        std::vector<Element>& elements = it->second.elements;
        // The walk, from the front of the run: each stored reaction is
        // compared by operator<, which sorts its substrates, and its
        // products too when the substrates are equal; the walk passes it
        // when both are equal.
        size_t passes = 0;
        for (auto e = elements.rbegin(); e != elements.rend(); ++e, ++passes) {
            Reaction& stockee = reaction(*e);
            trier(stockee.substrats);
            const bool memesSubstrats = stockee.empreinteSubstrats() == r.empreinteSubstrats()
                                     && Reaction::memesNoms(stockee.substrats, r.substrats);
            if (memesSubstrats)
                trier(stockee.produits);
            if (!memesSubstrats || stockee.empreinteProduits() != r.empreinteProduits()
                || !Reaction::memesNoms(stockee.produits, r.produits))
                break;
        }
        if (passes > 0)
            return nullptr;
    }
    // The reaction before the stop point is the last of the previous run: its
    // operator!= sorts its substrates when EC number, qualifier and substrate
    // count are r's (its product count then differs), that is when that run
    // is of the same group.
    if (it != series.begin())
        trier(reaction(std::prev(it)->second.elements.front()).substrats);
    if (!serieExiste)
        it = series.emplace_hint(it, np, Serie{});
    ++it->second.version;
    return &it->second;
}

template <typename Element>
void ListeOrdonnee<Element>::charger(const std::vector<Element>& liste)
{
    groupes_.clear();
    adresses_.clear();
    for (auto e = liste.rbegin(); e != liste.rend(); ++e) {
        Reaction& r = reaction(const_cast<Element&>(*e));
        groupes_[groupe(r)][r.produits.size()].elements.push_back(*e);
        if (Reaction* a = adresse(const_cast<Element&>(*e)))
            adresses_.insert(a);
    }
}

template <typename Element>
std::vector<Element> ListeOrdonnee<Element>::aplatir() const
{
    std::vector<Element> liste;
    for (const CleGroupe* c : groupesTries())
        for (const auto& [np, s] : groupes_.at(*c))
            liste.insert(liste.end(), s.elements.rbegin(), s.elements.rend());
    return liste;
}

template <typename Element>
std::vector<Element> ListeOrdonnee<Element>::aplatirEtVider()
{
    size_t total = 0;
    for (const auto& [c, series] : groupes_)
        for (const auto& [np, s] : series)
            total += s.elements.size();
    std::vector<Element> liste;
    liste.reserve(total);
    // Each run is released as soon as it is moved out, so that the list and
    // its runs are not held twice at once.
    for (const CleGroupe* c : groupesTries())
        for (auto& [np, s] : groupes_.at(*c)) {
            for (auto e = s.elements.rbegin(); e != s.elements.rend(); ++e)
                liste.push_back(std::move(*e));
            std::vector<Element>().swap(s.elements);
        }
    groupes_.clear();
    adresses_.clear();
    return liste;
}

template class ListeOrdonnee<Reaction>;
template class ListeOrdonnee<Reaction*>;
