#include "records/ListeOrdonnee.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <type_traits>

// A list of reactions given back its spare room moves them to new room; one
// that could throw while moving would be copied instead, lists and all.
static_assert(std::is_nothrow_move_constructible_v<Reaction>);

namespace {

Reaction& reaction(Reaction& r) { return r; }
Reaction& reaction(Reaction* r) { return *r; }

// The sort that memeContenu applies to the list it is called on.
void trier(ListeNoms& noms)
{
    if (!std::is_sorted(noms.begin(), noms.end()))
        std::sort(noms.begin(), noms.end());
}

// Per name, its rank among the distinct names of the list in text order
// (bytes as unsigned values, a prefix first). groupes is scratch room
// indexed by name number, all AUCUN, and left so.
std::vector<std::uint32_t> rangsParTexte(const std::vector<Nom>& noms, std::vector<std::uint32_t>& groupes)
{
    constexpr std::uint32_t AUCUN = 0xffffffffu;
    std::vector<Nom> distincts;
    std::vector<std::uint32_t> rangs(noms.size());
    for (size_t k = 0; k < noms.size(); ++k) {
        std::uint32_t& g = groupes[noms[k].numero()];
        if (g == AUCUN) {
            g = static_cast<std::uint32_t>(distincts.size());
            distincts.push_back(noms[k]);
        }
        rangs[k] = g;
    }
    for (const Nom& d : distincts)
        groupes[d.numero()] = AUCUN;
    // The first eight bytes of a text, as a number that orders as they do
    // (a shorter text padded with zeros): the texts themselves are read
    // only where those are equal.
    struct Debut {
        std::uint64_t octets;
        std::uint32_t groupe;
    };
    std::vector<Debut> parTexte(distincts.size());
    for (size_t k = 0; k < parTexte.size(); ++k) {
        const std::string_view texte = distincts[k].vue();
        std::uint64_t octets = 0;
        for (size_t i = 0; i < 8; ++i)
            octets = (octets << 8) | (i < texte.size() ? static_cast<unsigned char>(texte[i]) : 0u);
        parTexte[k] = Debut{octets, static_cast<std::uint32_t>(k)};
    }
    std::sort(parTexte.begin(), parTexte.end(), [&](const Debut& a, const Debut& b) {
        if (a.octets != b.octets)
            return a.octets < b.octets;
        return distincts[a.groupe].compare(distincts[b.groupe]) < 0;
    });
    std::vector<std::uint32_t> rangDuGroupe(distincts.size());
    for (size_t r = 0; r < parTexte.size(); ++r)
        rangDuGroupe[parTexte[r].groupe] = static_cast<std::uint32_t>(r);
    for (std::uint32_t& r : rangs)
        r = rangDuGroupe[r];
    return rangs;
}

} // namespace

template <typename Element>
std::uint64_t ListeOrdonnee<Element>::HachageCleChaine::operator()(const CleChaine& c) const noexcept
{
    return melanger((std::uint64_t{c.numeroEC} << 32) | c.contexte) ^ c.substrats;
}

template <typename Element>
typename ListeOrdonnee<Element>::CleSerie ListeOrdonnee<Element>::cleDe(const Reaction& r)
{
    return CleSerie{r.numeroEC, r.contexte, static_cast<std::uint32_t>(r.substrats.size()),
                    static_cast<std::uint32_t>(r.produits.size())};
}

template <typename Element>
typename ListeOrdonnee<Element>::CleChaine ListeOrdonnee<Element>::chaineDe(const CleSerie& cle)
{
    return CleChaine{cle.numeroEC.numero(), cle.contexte.numero(), cle.substrats};
}

template <typename Element>
std::uint32_t ListeOrdonnee<Element>::serie(const Reaction& r) const
{
    const CleSerie cle = cleDe(r);
    const std::uint32_t* premiere = chaines_.trouver(chaineDe(cle));
    if (premiere == nullptr)
        return AUCUN;
    for (std::uint32_t k = *premiere; k != AUCUN; k = series_[k].voisine)
        if (series_[k].produits == cle.produits)
            return k;
    return AUCUN;
}

template <typename Element>
std::uint32_t ListeOrdonnee<Element>::numeroDe(const CleSerie& cle, std::uint32_t& precedente)
{
    std::uint32_t& premiere = *chaines_.inserer(chaineDe(cle), AUCUN).first;
    std::uint32_t numero = AUCUN;
    precedente = AUCUN;
    for (std::uint32_t k = premiere; k != AUCUN; k = series_[k].voisine) {
        const std::uint32_t produits = series_[k].produits;
        if (produits == cle.produits)
            numero = k;
        else if (produits < cle.produits && (precedente == AUCUN || produits > series_[precedente].produits))
            precedente = k;
    }
    if (numero == AUCUN) {
        numero = static_cast<std::uint32_t>(series_.size());
        cles_.push_back(cle);
        series_.push_back(Serie{AUCUN, AUCUN, 0, cle.produits, premiere});
        premiere = numero;
    }
    return numero;
}

template <typename Element>
bool ListeOrdonnee<Element>::inserer(Reaction& r)
{
    if constexpr (std::is_pointer_v<Element>) {
        if (adresses_.contient(&r))
            return true;
        Serie* s = placer(r);
        if (s == nullptr)
            return false;
        ajouterDevant(*s, &r);
        adresses_.inserer(&r);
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
    std::uint32_t precedente;
    Serie& s = series_[numeroDe(cleDe(r), precedente)];
    if (s.tete != AUCUN) {
        // The walk, from the front of the run: each stored reaction is
        // compared by operator<, which sorts its substrates, and its
        // products too when the substrates are equal; the walk passes it
        // when both are equal.
        size_t passes = 0;
        for (std::uint32_t k = s.tete; k != AUCUN; k = suivants_[k], ++passes) {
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
    if (precedente != AUCUN)
        trier(reaction(elements_[series_[precedente].queue]).substrats);
    ++s.version;
    return &s;
}

template <typename Element>
void ListeOrdonnee<Element>::charger(const std::vector<Element>& liste)
{
    elements_.clear();
    suivants_.clear();
    cles_.clear();
    series_.clear();
    chaines_.clear();
    adresses_.clear();
    elements_.reserve(liste.size());
    // From the back, each element in front of the ones that follow it.
    for (auto e = liste.rbegin(); e != liste.rend(); ++e) {
        Element copie = *e;
        std::uint32_t precedente;
        const std::uint32_t numero = numeroDe(cleDe(reaction(copie)), precedente);
        if constexpr (std::is_pointer_v<Element>)
            adresses_.inserer(copie);
        ajouterDevant(series_[numero], std::move(copie));
    }
}

template <typename Element>
std::vector<std::uint32_t> ListeOrdonnee<Element>::ordre() const
{
    // The texts are compared once per distinct name: the runs are then put
    // in order by numbers alone.
    const size_t n = series_.size();
    std::vector<std::uint32_t> groupes(Nom::nombre(), AUCUN);
    std::vector<Nom> noms(n);
    for (size_t k = 0; k < n; ++k)
        noms[k] = cles_[k].numeroEC;
    const std::vector<std::uint32_t> rangsEC = rangsParTexte(noms, groupes);
    for (size_t k = 0; k < n; ++k)
        noms[k] = cles_[k].contexte;
    const std::vector<std::uint32_t> rangsContexte = rangsParTexte(noms, groupes);
    std::vector<Nom>().swap(noms);
    std::vector<std::uint32_t>().swap(groupes);
    struct Rang {
        std::uint64_t haut;
        std::uint64_t bas;
        std::uint32_t serie;
    };
    std::vector<Rang> rangs(n);
    for (size_t k = 0; k < n; ++k)
        rangs[k] = Rang{(std::uint64_t{rangsEC[k]} << 32) | rangsContexte[k],
                        (std::uint64_t{cles_[k].substrats} << 32) | cles_[k].produits, static_cast<std::uint32_t>(k)};
    // Keys of different runs differ: no two ranks are equal.
    std::sort(rangs.begin(), rangs.end(),
              [](const Rang& a, const Rang& b) { return a.haut != b.haut ? a.haut < b.haut : a.bas < b.bas; });
    std::vector<std::uint32_t> places;
    places.reserve(elements_.size());
    for (const Rang& rang : rangs)
        for (std::uint32_t k = series_[rang.serie].tete; k != AUCUN; k = suivants_[k])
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

namespace {

constexpr int AVANCE = 6;

template <typename T>
void prelire(const T& objet)
{
    const char* debut = reinterpret_cast<const char*>(&objet);
    for (size_t o = 0; o < sizeof(T); o += 64)
        __builtin_prefetch(debut + o);
}

} // namespace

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
        // The elements that the cycle moves next are fetched ahead: each is
        // read from far away in memory.
        std::uint32_t avance = places[debut];
        for (int d = 0; d < AVANCE && avance != debut; ++d) {
            prelire(elements_[avance]);
            avance = places[avance];
        }
        while (places[k] != debut) {
            if (avance != debut) {
                prelire(elements_[avance]);
                avance = places[avance];
            }
            elements_[k] = std::move(elements_[places[k]]);
            const std::uint32_t suivant = places[k];
            places[k] = AUCUN;
            k = suivant;
        }
        elements_[k] = std::move(enAttente);
        places[k] = AUCUN;
    }
    std::vector<Element> liste;
    if (elements_.capacity() / 2 > elements_.size())
        liste.assign(std::make_move_iterator(elements_.begin()), std::make_move_iterator(elements_.end()));
    else
        liste = std::move(elements_);
    std::vector<Element>().swap(elements_);
    std::vector<std::uint32_t>().swap(suivants_);
    std::vector<CleSerie>().swap(cles_);
    std::vector<Serie>().swap(series_);
    chaines_.clear();
    adresses_.clear();
    return liste;
}

template class ListeOrdonnee<Reaction>;
template class ListeOrdonnee<Reaction*>;
