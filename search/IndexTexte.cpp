#include "search/IndexTexte.h"

#include "records/Nom.h"
#include "records/Reaction.h"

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

void IndexReactions::ajouter(std::uint32_t k, const ChampsLigne& champs, const Reaction& r)
{
    if (substrats)
        for (const Nom& s : r.substrats)
            parSubstrat.ajouter(s.replie(), k);
    if (produits)
        for (const Nom& p : r.produits)
            parProduit.ajouter(p.replie(), k);
    if (jetons) {
        const std::string_view colonne = champs.champs[4];
        size_t debut = 0;
        // The pieces as split at "-+-" gives them.
        while (debut < colonne.size()) {
            size_t fin = colonne.find("-+-", debut);
            if (fin == std::string_view::npos)
                fin = colonne.size();
            parJetonProduit.ajouter(Nom(colonne.substr(debut, fin - debut)).replie(), k);
            debut = fin + 3;
        }
    }
    if (numerosEC)
        parEC.ajouter(r.numeroEC.numero(), k);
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
