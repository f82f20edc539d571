#include "search/IndexTexte.h"

#include "records/Reaction.h"
#include "records/fonctions.h"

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

void IndexReactions::ajouter(std::uint32_t k, const std::vector<string>& champs, const Reaction& r)
{
    for (const string& s : r.substrats)
        ajouterPosting(parSubstrat, nomReplie(s), k);
    for (const string& p : r.produits)
        ajouterPosting(parProduit, nomReplie(p), k);
    for (const string& jeton : split(champs[4], string("-+-")))
        ajouterPosting(parJetonProduit, nomReplie(jeton), k);
    ajouterPosting(parEC, champs[0], k);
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
