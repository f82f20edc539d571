#include "search/IndexTexte.h"

#include "records/Nom.h"
#include "records/Reaction.h"

#include <algorithm>
#include <cstring>

LignesTexte::LignesTexte(std::string_view texte) : texte_(texte)
{
    size_t debut = 0;
    while (debut < texte.size()) {
        debuts_.push_back(debut);
        const size_t fin = texte.find('\n', debut);
        debut = fin == std::string_view::npos ? texte.size() + 1 : fin + 1;
    }
    debuts_.push_back(debut);
}

void Index::ajouter(std::uint32_t numero, std::uint32_t k)
{
    if (postings_.size() <= numero)
        postings_.resize(numero + 1);
    Postings& p = postings_[numero];
    if (p.empty() || p.back() != k)
        p.push_back(k);
}

const Postings& Index::lignes(std::uint32_t numero) const
{
    static const Postings aucune;
    return numero < postings_.size() ? postings_[numero] : aucune;
}

namespace {

// A-Z lowered in the eight bytes of a word, every other byte unchanged.
std::uint64_t plierMot(std::uint64_t w)
{
    constexpr std::uint64_t UN = 0x0101010101010101ULL;
    const std::uint64_t sept = w & (0x7f * UN);
    const std::uint64_t depuisA = sept + (0x80 - 'A') * UN;    // high bit: byte >= 'A'
    const std::uint64_t apresZ = sept + (0x80 - 'Z' - 1) * UN; // high bit: byte > 'Z'
    const std::uint64_t majuscules = (depuisA & ~apresZ) & ~w & (0x80 * UN);
    return w | (majuscules >> 2);
}

std::uint64_t melanger(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

template <bool Plier>
std::uint64_t empreinte(std::string_view texte)
{
    std::uint64_t h = 0x243f6a8885a308d3ULL ^ texte.size();
    size_t k = 0;
    for (; k + 8 <= texte.size(); k += 8) {
        std::uint64_t w;
        std::memcpy(&w, texte.data() + k, 8);
        if constexpr (Plier)
            w = plierMot(w);
        h = (h ^ w) * 0x9e3779b97f4a7c15ULL;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, texte.data() + k, texte.size() - k);
    if constexpr (Plier)
        w = plierMot(w);
    h = melanger((h ^ w) * 0x9e3779b97f4a7c15ULL);
    // 0 marks a free slot of the index.
    return h == 0 ? 1 : h;
}

} // namespace

std::uint64_t empreinteExacte(std::string_view texte)
{
    return empreinte<false>(texte);
}

std::uint64_t empreinteRepliee(std::string_view texte)
{
    return empreinte<true>(texte);
}

size_t IndexEmpreintes::place(std::uint64_t cle) const
{
    const size_t masque = cles_.size() - 1;
    size_t k = cle & masque;
    while (cles_[k] != 0 && cles_[k] != cle)
        k = (k + 1) & masque;
    return k;
}

void IndexEmpreintes::ajouter(std::uint64_t cle, std::uint32_t k)
{
    if (2 * (postings_.size() + 1) > cles_.size()) {
        std::vector<std::uint64_t> cles(std::max<size_t>(64, 2 * cles_.size()), 0);
        std::vector<std::uint32_t> places(cles.size(), 0);
        cles.swap(cles_);
        places.swap(places_);
        for (size_t i = 0; i < cles.size(); ++i)
            if (cles[i] != 0) {
                const size_t p = place(cles[i]);
                cles_[p] = cles[i];
                places_[p] = places[i];
            }
    }
    const size_t p = place(cle);
    if (cles_[p] == 0) {
        cles_[p] = cle;
        places_[p] = static_cast<std::uint32_t>(postings_.size());
        postings_.emplace_back();
    }
    Postings& lignes = postings_[places_[p]];
    if (lignes.empty() || lignes.back() != k)
        lignes.push_back(k);
}

const Postings& IndexEmpreintes::lignes(std::uint64_t cle) const
{
    static const Postings aucune;
    if (cles_.empty())
        return aucune;
    const size_t p = place(cle);
    return cles_[p] == 0 ? aucune : postings_[places_[p]];
}

IndexInhibitions::IndexInhibitions(const LignesTexte& lignes)
{
    for (size_t k = 0; k < lignes.taille(); ++k) {
        const ChampsLigne champs = decouperLigne(lignes.ligne(k));
        const auto numero = static_cast<std::uint32_t>(k);
        if (champs.nombre >= 1)
            parEC.ajouter(Nom(champs.champs[0]).numero(), numero);
        if (champs.nombre >= 3)
            parNom.ajouter(Nom(champs.champs[2]).numero(), numero);
    }
}
