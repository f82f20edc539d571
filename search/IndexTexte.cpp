#include "search/IndexTexte.h"

#include "records/Reaction.h"
#include "records/fonctions.h"

#include <algorithm>
#include <functional>

using std::string;
using std::string_view;

LignesTexte::LignesTexte(string_view texte) : texte_(texte)
{
    size_t debut = 0;
    while (debut < texte.size()) {
        size_t fin = texte.find('\n', debut);
        if (fin == string_view::npos)
            fin = texte.size();
        debuts_.push_back(debut);
        fins_.push_back(fin);
        debut = fin + 1;
    }
}

string_view LignesTexte::ligne(size_t k) const
{
    return texte_.substr(debuts_[k], fins_[k] - debuts_[k]);
}

void ajouterPosting(std::unordered_map<string, Postings>& index, const string& cle, std::uint32_t k)
{
    Postings& p = index[cle];
    if (p.empty() || p.back() != k)
        p.push_back(k);
}

size_t Numerotation::case_(string_view texte, size_t hash) const
{
    const size_t masque = table_.size() - 1;
    const std::uint64_t empreinte = hash >> 32;
    size_t k = hash & masque;
    while (table_[k] != 0
           && ((table_[k] >> 32) != empreinte || textes_[(table_[k] & 0xffffffffu) - 1] != texte))
        k = (k + 1) & masque;
    return k;
}

std::uint32_t Numerotation::trouver(string_view texte) const
{
    if (table_.empty())
        return ABSENT;
    const std::uint64_t n = table_[case_(texte, std::hash<string_view>()(texte))];
    return n == 0 ? ABSENT : static_cast<std::uint32_t>((n & 0xffffffffu) - 1);
}

std::uint32_t Numerotation::numero(string_view texte)
{
    if (2 * (textes_.size() + 1) > table_.size()) {
        // Kept at most half full, so that probes stay short.
        std::vector<std::uint64_t> ancienne(std::max<size_t>(64, 2 * table_.size()), 0);
        ancienne.swap(table_);
        for (std::uint64_t n : ancienne)
            if (n != 0)
                table_[case_(textes_[(n & 0xffffffffu) - 1], std::hash<string_view>()(textes_[(n & 0xffffffffu) - 1]))] = n;
    }
    const size_t hash = std::hash<string_view>()(texte);
    const size_t k = case_(texte, hash);
    if (table_[k] == 0) {
        textes_.emplace_back(texte);
        table_[k] = (static_cast<std::uint64_t>(hash >> 32) << 32) | textes_.size();
    }
    return static_cast<std::uint32_t>((table_[k] & 0xffffffffu) - 1);
}

namespace {

void ajouterLigne(std::vector<Postings>& index, std::uint32_t numero, std::uint32_t k)
{
    if (index.size() <= numero)
        index.resize(numero + 1);
    Postings& p = index[numero];
    if (p.empty() || p.back() != k)
        p.push_back(k);
}

} // namespace

void IndexReactions::ajouter(std::uint32_t k, const std::vector<string>& champs, const Reaction& r)
{
    if (substrats)
        for (const string& s : r.substrats)
            ajouterLigne(parSubstrat, noms.numero(nomReplie(s)), k);
    if (produits)
        for (const string& p : r.produits)
            ajouterLigne(parProduit, noms.numero(nomReplie(p)), k);
    if (jetons)
        for (const string& jeton : split(champs[4], string("-+-")))
            ajouterLigne(parJetonProduit, noms.numero(nomReplie(jeton)), k);
    if (numerosEC)
        ajouterLigne(parEC, ecs.numero(champs[0]), k);
}

const Postings& IndexReactions::lignes(const std::vector<Postings>& index, const Numerotation& n,
                                       string_view cle) const
{
    static const Postings aucune;
    const std::uint32_t numero = n.trouver(cle);
    return numero < index.size() ? index[numero] : aucune;
}

IndexInhibitions::IndexInhibitions(const LignesTexte& lignes)
{
    for (size_t k = 0; k < lignes.taille(); ++k) {
        const string_view ligne = lignes.ligne(k);
        const size_t tab0 = ligne.find('\t');
        // The fields as split at tabs gives them: an empty last field is dropped.
        const string_view ec = ligne.substr(0, tab0);
        if (tab0 == string_view::npos) {
            if (!ec.empty())
                ajouterPosting(parEC, string(ec), static_cast<std::uint32_t>(k));
            continue;
        }
        ajouterPosting(parEC, string(ec), static_cast<std::uint32_t>(k));
        const size_t tab1 = ligne.find('\t', tab0 + 1);
        if (tab1 == string_view::npos)
            continue;
        const size_t tab2 = ligne.find('\t', tab1 + 1);
        const string_view nom = ligne.substr(tab1 + 1, tab2 == string_view::npos ? string_view::npos : tab2 - tab1 - 1);
        // A name that is the empty last field is no field at all.
        if (nom.empty() && tab2 == string_view::npos)
            continue;
        ajouterPosting(parNom, string(nom), static_cast<std::uint32_t>(k));
    }
}
