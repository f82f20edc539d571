// The run-based ordered list must give exactly what the straightforward
// ordered insertion gives: same order, same refusals, same in-place sorts.
#include "records/ListeOrdonnee.h"
#include "records/fonctions.h"
#include "records/insertReaction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using std::string;
using std::vector;

namespace {

// A small random reaction: few EC numbers, qualifiers and names, with names
// that differ only in letter case, so that every rule of the comparisons is
// met often.
Reaction reactionAuHasard(std::mt19937& hasard)
{
    // Some texts share their first eight bytes, or differ only past them.
    static const char* const ecs[] = {"1.1.1.1", "1.1.1.10", "1.1.1.2", "2.7.1.1", "1.14.13.25", "1.14.13.100"};
    static const char* const contextes[] = {"Homo sapiens", "homo sapiens", "E. coli", "Homo sapiens neanderthalensis"};
    static const char* const noms[] = {"ATP", "atp", "Atp", "ADP", "adp", "H2O", "B", "b", "A"};
    auto au = [&](int n) { return static_cast<int>(hasard() % static_cast<unsigned>(n)); };
    auto liste = [&]() {
        vector<string> termes;
        const int n = 1 + au(3);
        for (int k = 0; k < n; ++k)
            termes.push_back(noms[au(9)]);
        string colonne;
        for (size_t k = 0; k < termes.size(); ++k)
            colonne += (k ? "-+-" : "") + termes[k];
        return colonne;
    };
    const string ligne = string(ecs[au(6)]) + "\tenzyme\t" + contextes[au(4)] + "\t" + liste() + "\t" + liste()
                       + "\t?\t?\t?\t?";
    return Reaction(split(ligne, '\t'));
}

string decrire(const Reaction& r)
{
    string texte = r.numeroEC.texte() + "|" + r.contexte.texte() + "|";
    for (const string& s : r.substrats)
        texte += s + ",";
    texte += ">";
    for (const string& p : r.produits)
        texte += p + ",";
    return texte;
}

TEST(ListeOrdonnee, ValuesMatchTheStraightforwardInsertion)
{
    for (unsigned graine = 1; graine <= 300; ++graine) {
        std::mt19937 hasard(graine);
        vector<Reaction> reference;
        ListeOrdonnee<Reaction> rapide;
        const int n = 1 + static_cast<int>(hasard() % 40);
        for (int k = 0; k < n; ++k) {
            Reaction r = reactionAuHasard(hasard);
            Reaction copie = r;
            ASSERT_EQ(insertReaction(reference, r), rapide.inserer(copie)) << "seed " << graine;
        }
        const vector<Reaction> obtenue = rapide.aplatir();
        ASSERT_EQ(obtenue.size(), reference.size()) << "seed " << graine;
        for (size_t k = 0; k < obtenue.size(); ++k)
            ASSERT_EQ(decrire(obtenue[k]), decrire(reference[k])) << "seed " << graine << " position " << k;
    }
}

TEST(ListeOrdonnee, AddressesMatchTheStraightforwardInsertion)
{
    for (unsigned graine = 1; graine <= 300; ++graine) {
        std::mt19937 hasard(graine);
        const int taille = 1 + static_cast<int>(hasard() % 30);
        vector<Reaction> pool1;
        for (int k = 0; k < taille; ++k)
            pool1.push_back(reactionAuHasard(hasard));
        vector<Reaction> pool2 = pool1;
        vector<Reaction*> reference;
        ListeOrdonnee<Reaction*> rapide;
        const int n = static_cast<int>(hasard() % 60);
        for (int k = 0; k < n; ++k) {
            const size_t i = hasard() % static_cast<unsigned>(taille);
            ASSERT_EQ(insertReaction(reference, pool1[i]), rapide.inserer(pool2[i])) << "seed " << graine;
        }
        const vector<Reaction*> obtenue = rapide.aplatir();
        ASSERT_EQ(obtenue.size(), reference.size()) << "seed " << graine;
        for (size_t k = 0; k < obtenue.size(); ++k)
            ASSERT_EQ(obtenue[k] - pool2.data(), reference[k] - pool1.data()) << "seed " << graine;
        // The sorts that the comparisons made in place are the same too.
        for (int k = 0; k < taille; ++k)
            ASSERT_EQ(decrire(pool2[k]), decrire(pool1[k])) << "seed " << graine << " reaction " << k;
    }
}

TEST(ListeOrdonnee, EmptiedListMatchesAndKeepsLittleSpareRoom)
{
    // Room reserved for none, for as many as are inserted, or for far more:
    // the list moved out is the same, and never has more than twice the
    // room it needs.
    for (unsigned graine = 1; graine <= 100; ++graine)
        for (const size_t facteur : {0, 1, 50}) {
            std::mt19937 hasard(graine);
            vector<Reaction> reference;
            ListeOrdonnee<Reaction> rapide;
            const size_t n = 1 + hasard() % 40;
            rapide.reserver(facteur * n);
            for (size_t k = 0; k < n; ++k) {
                Reaction r = reactionAuHasard(hasard);
                Reaction copie = r;
                insertReaction(reference, r);
                rapide.inserer(std::move(copie));
            }
            const vector<Reaction> obtenue = rapide.aplatirEtVider();
            ASSERT_EQ(obtenue.size(), reference.size()) << "seed " << graine << " room " << facteur * n;
            for (size_t k = 0; k < obtenue.size(); ++k)
                ASSERT_EQ(decrire(obtenue[k]), decrire(reference[k])) << "seed " << graine << " position " << k;
            EXPECT_LE(obtenue.capacity(), 2 * obtenue.size()) << "seed " << graine << " room " << facteur * n;
        }
}

TEST(ListeOrdonnee, LoadedListKeepsItsOrderAndAddresses)
{
    std::mt19937 hasard(7);
    vector<Reaction> pool;
    for (int k = 0; k < 20; ++k)
        pool.push_back(reactionAuHasard(hasard));
    vector<Reaction*> liste;
    for (Reaction& r : pool)
        insertReaction(liste, r);
    ListeOrdonnee<Reaction*> rapide;
    rapide.charger(liste);
    EXPECT_EQ(rapide.aplatir(), liste);
    EXPECT_TRUE(rapide.contient(liste.front()));
    EXPECT_TRUE(rapide.inserer(*liste.front()));
    EXPECT_EQ(rapide.aplatir(), liste);
}

} // namespace
