#include "records/ListeOrdonnee.h"

#include <algorithm>

namespace {

Reaction& reaction(Reaction& r) { return r; }
Reaction& reaction(Reaction* r) { return *r; }

// The sort that memeContenu applies to the list it is called on.
void trier(ListeNoms& noms)
{
    if (!std::is_sorted(noms.begin(), noms.end()))
        std::sort(noms.begin(), noms.end());
}

} // namespace

template <typename Element>
bool ListeOrdonnee<Element>::CleSerie::operator<(const CleSerie& o) const
{
    if (const int c = numeroEC.compare(o.numeroEC); c != 0)
        return c < 0;
    if (const int c = contexte.compare(o.contexte); c != 0)
        return c < 0;
    if (substrats != o.substrats)
        return substrats < o.substrats;
    return produits < o.produits;
}

template <typename Element>
size_t ListeOrdonnee<Element>::HachageCleSerie::operator()(const CleSerie& c) const
{
    return (static_cast<size_t>(c.numeroEC.numero()) * 0x9e3779b97f4a7c15ULL)
         ^ (static_cast<size_t>(c.contexte.numero()) * 0xc2b2ae3d27d4eb4fULL) ^ (size_t{c.substrats} << 40)
         ^ c.produits;
}

template <typename Element>
typename ListeOrdonnee<Element>::CleSerie ListeOrdonnee<Element>::cleDe(const Reaction& r)
{
    return CleSerie{r.numeroEC, r.contexte, static_cast<std::uint32_t>(r.substrats.size()),
                    static_cast<std::uint32_t>(r.produits.size())};
}

template <typename Element>
const typename ListeOrdonnee<Element>::Serie* ListeOrdonnee<Element>::serie(const Reaction& r) const
{
    const auto it = series_.find(cleDe(r));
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
        ajouterDevant(*s, &r);
        adresses_.insert(&r);
    } else {
        Serie* s = placer(r);
        if (s == nullptr)
            return false;
        ajouterDevant(*s, Reaction(r));
    }
    return true;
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
        ajouterDevant(*s, std::move(r));
        return true;
    }
}

template <typename Element>
void ListeOrdonnee<Element>::ajouterDevant(Serie& s, Element&& e)
{
    const auto place = static_cast<std::uint32_t>(elements_.size());
    elements_.push_back(std::move(e));
    suivants_.push_back(s.tete);
    s.tete = place;
    if (s.queue == AUCUN)
        s.queue = place;
}

template <typename Element>
typename ListeOrdonnee<Element>::Serie* ListeOrdonnee<Element>::placer(Reaction& r)
{
    const CleSerie cle = cleDe(r);
    const auto [it, nouvelle] = series_.try_emplace(cle, Serie{AUCUN, AUCUN, 0});
    if (!nouvelle) {
        // The walk, from the front of the run: each stored reaction is
        // compared by operator<, which sorts its substrates, and its
        // products too when the substrates are equal; the walk passes it
        // when both are equal.
        size_t passes = 0;
        for (std::uint32_t k = it->second.tete; k != AUCUN; k = suivants_[k], ++passes) {
            Reaction& stockee = reaction(elements_[k]);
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
    // The reaction before the stop point is the last of the previous run in
    // the list: its operator!= sorts its substrates when EC number, qualifier
    // and substrate count are r's (its product count then differs), that is
    // when that run has r's keys but a smaller product count.
    for (CleSerie precedente = cle; precedente.produits > 0;) {
        --precedente.produits;
        const auto p = series_.find(precedente);
        if (p != series_.end()) {
            trier(reaction(elements_[p->second.queue]).substrats);
            break;
        }
    }
    ++it->second.version;
    return &it->second;
}

template <typename Element>
void ListeOrdonnee<Element>::charger(const std::vector<Element>& liste)
{
    elements_.clear();
    suivants_.clear();
    series_.clear();
    adresses_.clear();
    elements_.reserve(liste.size());
    // From the back, each element in front of the ones that follow it.
    for (auto e = liste.rbegin(); e != liste.rend(); ++e) {
        Element copie = *e;
        const auto [it, nouvelle] = series_.try_emplace(cleDe(reaction(copie)), Serie{AUCUN, AUCUN, 0});
        if constexpr (std::is_pointer_v<Element>)
            adresses_.insert(copie);
        ajouterDevant(it->second, std::move(copie));
    }
}

template <typename Element>
std::vector<std::uint32_t> ListeOrdonnee<Element>::ordre() const
{
    std::vector<std::pair<const CleSerie*, const Serie*>> series;
    series.reserve(series_.size());
    for (const auto& [cle, s] : series_)
        series.emplace_back(&cle, &s);
    std::sort(series.begin(), series.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    std::vector<std::uint32_t> places;
    places.reserve(elements_.size());
    for (const auto& [cle, s] : series)
        for (std::uint32_t k = s->tete; k != AUCUN; k = suivants_[k])
            places.push_back(k);
    return places;
}

template <typename Element>
std::vector<Element> ListeOrdonnee<Element>::aplatir() const
{
    std::vector<Element> liste;
    liste.reserve(elements_.size());
    for (std::uint32_t k : ordre())
        liste.push_back(elements_[k]);
    return liste;
}

template <typename Element>
std::vector<Element> ListeOrdonnee<Element>::aplatirEtVider()
{
    // The elements are put in list order where they stand, one cycle of the
    // permutation after the other, so that they are never held twice.
    std::vector<std::uint32_t> places = ordre();
    const std::uint32_t n = static_cast<std::uint32_t>(places.size());
    for (std::uint32_t debut = 0; debut < n; ++debut) {
        if (places[debut] == debut || places[debut] == AUCUN)
            continue;
        Element enAttente = std::move(elements_[debut]);
        std::uint32_t k = debut;
        while (places[k] != debut) {
            elements_[k] = std::move(elements_[places[k]]);
            const std::uint32_t suivant = places[k];
            places[k] = AUCUN;
            k = suivant;
        }
        elements_[k] = std::move(enAttente);
        places[k] = AUCUN;
    }
    std::vector<Element> liste = std::move(elements_);
    elements_ = {};
    std::vector<std::uint32_t>().swap(suivants_);
    series_.clear();
    adresses_.clear();
    return liste;
}

template class ListeOrdonnee<Reaction>;
template class ListeOrdonnee<Reaction*>;
