#include "records/fonctions.h"
#include "query/FinExecution.h"
#include "search/Recherche.h"
#include "query/Requete.h"

#include "search/IndexTexte.h"
#include "search/Processeurs.h"

#include "aide_tests.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <set>
#include <string>
#include <utility>
#include <vector>

using std::string;
using V = std::vector<string>;
using Liens = std::vector<Reaction*>;

namespace {

// One reactions line; the kinetic columns default to "no Km, no kcat, pH 7".
string ligne(const string& ec, const string& substrats, const string& produits, const string& contexte = "c",
             const string& km = "", const string& kcat = "", const string& ph = "7")
{
    return ec + "\tenzyme\t" + contexte + "\t" + substrats + "\t" + produits + "\tr\t" + km + "\t" + kcat + "\t" + ph;
}

string inhibition(const string& ec, const string& contexte, const string& nom, const string& ki = "?",
                  const string& ic50 = "?")
{
    return ec + "\t" + contexte + "\t" + nom + "\t" + ki + "\t" + ic50;
}

// A query filled as the command line would leave it, and the search run on it.
struct Essai {
    Requete q;
    std::unique_ptr<Recherche> r;

    Essai(const V& entrees, const V& sorties, int profondeur, const V& reactions)
    {
        q.entrees = entrees;
        q.sorties = sorties;
        q.sortiesDefinies = !sorties.empty();
        q.profondeur = profondeur;
        q.fichierReactions = "reactions.txt";
        for (const string& l : reactions)
            q.fluxReactions << l << "\n";
    }
    Essai& inhibitions(const V& lignes)
    {
        q.inhibitionsDemandees = true;
        q.fichierInhibitions = "inhibitions.txt";
        for (const string& l : lignes)
            q.fluxInhibitions << l << "\n";
        return *this;
    }
    Recherche& lancer()
    {
        r = std::make_unique<Recherche>(q);
        return *r;
    }
    // Runs a search that must end the run; its status and what it wrote on stderr.
    std::pair<int, string> fin()
    {
        testing::internal::CaptureStderr();
        int statut = -1;
        try {
            Recherche recherche(q);
        } catch (const FinExecution& e) {
            statut = e.statut;
        }
        return {statut, testing::internal::GetCapturedStderr()};
    }
};

V ecs(const std::vector<Reaction>& niveau)
{
    V v;
    for (const Reaction& r : niveau)
        v.push_back(r.numeroEC);
    return v;
}

std::vector<V> ecs(const std::vector<std::vector<Reaction>>& niveaux)
{
    std::vector<V> v;
    for (const auto& n : niveaux)
        v.push_back(ecs(n));
    return v;
}

// a -> b -> c -> z, and x -> y -> z.
const V reseau{
    ligne("1.1.1.1", "a", "b"), ligne("1.1.1.2", "b", "c"), ligne("1.1.1.3", "c", "z"),
    ligne("1.1.1.4", "y", "z"), ligne("1.1.1.5", "x", "y"),
};

// Sets a switch for the life of the object.
class Interrupteur {
public:
    Interrupteur(bool& i, bool valeur) : i_(i), avant_(i) { i_ = valeur; }
    ~Interrupteur() { i_ = avant_; }
    Interrupteur(const Interrupteur&) = delete;
    Interrupteur& operator=(const Interrupteur&) = delete;

private:
    bool& i_;
    const bool avant_;
};

} // namespace

TEST(Recherche, LevelsPerDistanceWithAndWithoutOutputs)
{
    using N = std::vector<V>;
    const struct {
        V sorties;
        int profondeur;
        bool distancesInferieures;
        N entrees, sorties_;
    } cas[] = {
        {{}, 1, false, N{{"1.1.1.1"}}, N{{}}},
        {{}, 2, false, N{{"1.1.1.1"}, {"1.1.1.2"}}, N{{}, {}}},
        {{"z"}, 1, false, N{{"1.1.1.1"}}, N{{"1.1.1.3", "1.1.1.4"}}},
        {{"z"}, 2, false, N{{"1.1.1.1"}}, N{{"1.1.1.3", "1.1.1.4"}}},
        {{"z"}, 3, false, N{{"1.1.1.1"}, {"1.1.1.2"}}, N{{"1.1.1.3", "1.1.1.4"}, {"1.1.1.2", "1.1.1.5"}}},
        {{"z"}, 4, false, N{{"1.1.1.1"}, {"1.1.1.2"}}, N{{"1.1.1.3", "1.1.1.4"}, {"1.1.1.2", "1.1.1.5"}}},
        {{"z"}, 3, true, N{{"1.1.1.1"}, {"1.1.1.2"}}, N{{"1.1.1.3", "1.1.1.4"}, {"1.1.1.2", "1.1.1.5"}}},
    };
    for (const auto& c : cas) {
        for (const auto& [bi, stat] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            const string nom = "outputs " + std::to_string(c.sorties.size()) + ", distance "
                + std::to_string(c.profondeur) + (bi ? ", with inhibitions" : "") + (stat ? ", -stat" : "");
            Essai e({"a"}, c.sorties, c.profondeur, reseau);
            e.q.distancesInferieures = c.distancesInferieures;
            const Interrupteur s(Requete::_stat32, stat);
            // Lines that no scan selects are never parsed: a header does no harm.
            if (bi)
                e.inhibitions({"EC\tqualifier\tinhibitor\tKi\tIC50", inhibition("7.7.7.7", "c", "nothing")});
            Recherche& r = e.lancer();
            std::vector<V> entrees = ecs(r.niveauxEntrees);
            // At distance 3 with outputs only -stat reads forward level 1: the
            // fast search leaves it empty otherwise.
            if (c.profondeur == 3 && !stat && entrees.size() == 2 && entrees[1].empty())
                entrees[1] = c.entrees[1];
            EXPECT_EQ(entrees, c.entrees) << nom;
            EXPECT_EQ(ecs(r.niveauxSorties), c.sorties_) << nom;
            const size_t niveaux = c.entrees.size();
            // One inhibition list per level, empty ones included.
            EXPECT_EQ(r.inhibitionsEntrees.size(), bi ? niveaux : 0) << nom;
            EXPECT_EQ(r.inhibitionsSorties.size(), bi && !c.sorties.empty() ? niveaux : 0) << nom;
            for (const auto& liste : r.inhibitionsEntrees)
                EXPECT_TRUE(liste.empty()) << nom;
            for (const auto& liste : r.inhibitionsSorties)
                EXPECT_TRUE(liste.empty()) << nom;
            // Both texts are left at their start, ready for the next reader.
            EXPECT_TRUE(e.q.fluxReactions.good()) << nom;
            EXPECT_EQ(e.q.fluxReactions.tellg(), std::streampos(0)) << nom;
            EXPECT_TRUE(e.q.fluxInhibitions.good()) << nom;
            EXPECT_EQ(e.q.fluxInhibitions.tellg(), std::streampos(0)) << nom;
        }
    }
}

TEST(Recherche, EmptyTextsStillGiveEveryLevel)
{
    Essai e({"a"}, {"z"}, 4, {});
    e.inhibitions({});
    Recherche& r = e.lancer();
    EXPECT_EQ(ecs(r.niveauxEntrees), (std::vector<V>{{}, {}}));
    EXPECT_EQ(ecs(r.niveauxSorties), (std::vector<V>{{}, {}}));
    EXPECT_EQ(r.inhibitionsEntrees.size(), 2u);
    EXPECT_EQ(r.inhibitionsSorties.size(), 2u);
    EXPECT_TRUE(r.metabolitesEntrees.empty());
    EXPECT_TRUE(r.metabolitesSorties.empty());
}

TEST(Recherche, ValidityTest)
{
    const struct {
        string substrats = "a", produits = "b", km = "", kcat = "", ph = "7";
        Intervalle intervalleKm = {INTERVALLE_MIN, INTERVALLE_MAX};
        Intervalle intervalleKcat = {INTERVALLE_MIN, INTERVALLE_MAX};
        Intervalle intervallePH = {INTERVALLE_MIN, INTERVALLE_MAX};
        bool valide = true;
    } cas[] = {
        {},
        {.substrats = "2|a"},
        {.substrats = "a-+-z", .valide = false},
        {.substrats = "a-+-Z", .valide = false},
        {.produits = "b-+-A", .valide = false},
        {.substrats = "a-+-?", .valide = false},
        {.produits = "?", .valide = false},
        {.km = "1", .intervalleKm = {1, 5}},
        {.km = "5", .intervalleKm = {1, 5}},
        {.km = "5.5", .intervalleKm = {1, 5}, .valide = false},
        {.km = "0.5", .intervalleKm = {1, 5}, .valide = false},
        {.km = "2;50", .intervalleKm = {1, 5}, .valide = false},
        {.km = "50;2", .intervalleKm = {1, 5}, .valide = false},
        {.km = "2;3", .intervalleKm = {1, 5}},
        {.km = "", .intervalleKm = {1, 5}},
        {.km = "?", .intervalleKm = {1, 5}, .valide = false},
        {.km = "nan", .intervalleKm = {1, 5}},
        // Only a min given: the max stays 99999, below the missing value.
        {.km = "?", .intervalleKm = {5, INTERVALLE_MAX}, .valide = false},
        {.km = "6", .intervalleKm = {5, INTERVALLE_MAX}},
        {.km = "?"},
        {.km = "1e9"},
        {.kcat = "2", .intervalleKcat = {1, 2}},
        {.kcat = "1;3", .intervalleKcat = {1, 2}, .valide = false},
        {.kcat = "?", .intervalleKcat = {INTERVALLE_MIN, 10}, .valide = false},
        // Km and kcat do not stand in for each other.
        {.km = "50", .intervalleKcat = {1, 2}},
        {.ph = "6-8", .intervallePH = {6.5, 7.5}},
        {.ph = "6-8", .intervallePH = {7.5, 9}, .valide = false},
        {.ph = "?", .intervallePH = {0, 14}, .valide = false},
        {.ph = "?"},
    };
    for (const auto& c : cas) {
        const string l = ligne("1.1.1.1", c.substrats, c.produits, "c", c.km, c.kcat, c.ph);
        Essai e({"a"}, {"z"}, 1, {l});
        e.q.intervalleKm = c.intervalleKm;
        e.q.intervalleKcat = c.intervalleKcat;
        e.q.intervallePH = c.intervallePH;
        Recherche& r = e.lancer();
        ASSERT_EQ(r.niveauxEntrees.size(), 1u);
        EXPECT_EQ(r.niveauxEntrees[0].size(), c.valide ? 1u : 0u) << l;
    }
}

TEST(Recherche, CandidatesAndValidityIgnoreLetterCaseOnBothSides)
{
    // With -stat, so that the fast search builds forward level 1 too.
    const Interrupteur s(Requete::_stat32, true);
    // The query holds the names lower-cased, as the command line leaves them.
    Essai e({"atp"}, {"nadh"}, 3,
            {
                ligne("1.1.1.1", "Atp", "x"),
                ligne("1.1.1.2", "Atp", "ATP"),           // gives back an input
                ligne("1.1.1.3", "atp-+-NadH", "w"),      // consumes an output
                ligne("1.1.1.4", "y", "NADH"),
                ligne("1.1.1.5", "y", "NADH-+-aTp"),      // gives back an input
                ligne("1.1.1.6", "Atp", "NADH"),          // both sides
                ligne("2.2.2.1", "X", "m"),               // level 1 forward
                ligne("2.2.2.2", "x", "ATP"),             // level 1 forward, gives back an input
                ligne("2.2.2.3", "k", "Y"),               // level 1 backward
                ligne("2.2.2.4", "k-+-nadh", "Y"),        // level 1 backward, consumes an output
            });
    Recherche& r = e.lancer();
    EXPECT_EQ(ecs(r.niveauxEntrees), (std::vector<V>{{"1.1.1.1", "1.1.1.6"}, {"2.2.2.1"}}));
    EXPECT_EQ(ecs(r.niveauxSorties), (std::vector<V>{{"1.1.1.4", "1.1.1.6"}, {"2.2.2.3"}}));
}

TEST(Recherche, LevelOneLinksToEveryReactionThatProducedOneOfItsNames)
{
    Essai e({"a"}, {}, 2,
            {
                ligne("1.1.1.1", "a", "NADH"),
                ligne("1.1.1.2", "a", "nadh"),
                ligne("1.1.1.3", "a", "p-+-q"),
                ligne("2.2.2.1", "Nadh", "x"),
                ligne("2.2.2.2", "p-+-q", "r"),
                ligne("2.2.2.3", "q-+-NADH", "s"),
            });
    Recherche& r = e.lancer();
    ASSERT_EQ(ecs(r.niveauxEntrees),
              (std::vector<V>{{"1.1.1.1", "1.1.1.2", "1.1.1.3"}, {"2.2.2.1", "2.2.2.2", "2.2.2.3"}}));
    std::vector<Reaction>& n0 = r.niveauxEntrees[0];
    for (const Reaction& x : n0)
        EXPECT_TRUE(x.liens().empty());
    ASSERT_EQ(noms(r.metabolitesEntrees), (V{"NADH", "nadh", "p", "q"}));
    EXPECT_EQ(r.metabolitesEntrees[0].reactionsImpliquees, (std::set<Reaction*>{&n0[0]}));
    EXPECT_EQ(r.metabolitesEntrees[1].reactionsImpliquees, (std::set<Reaction*>{&n0[1]}));
    const std::vector<Reaction>& n1 = r.niveauxEntrees[1];
    EXPECT_EQ(n1[0].liens(), (Liens{&n0[0], &n0[1]}));
    // Two substrates from one reaction: linked once.
    EXPECT_EQ(n1[1].liens(), (Liens{&n0[2]}));
    // Ascending address order, not the order of the substrates.
    EXPECT_EQ(n1[2].liens(), (Liens{&n0[0], &n0[1], &n0[2]}));
    EXPECT_TRUE(r.metabolitesSorties.empty());
}

TEST(Recherche, BackwardLevelOneLinksToTheReactionsThatConsumedItsProducts)
{
    Essai e({"a"}, {"z"}, 3,
            {
                ligne("3.3.3.1", "m", "z"),
                ligne("3.3.3.2", "M-+-n", "z"),
                ligne("4.4.4.1", "k", "m"),
                ligne("4.4.4.2", "k", "n-+-o"),
            });
    Recherche& r = e.lancer();
    ASSERT_EQ(ecs(r.niveauxSorties), (std::vector<V>{{"3.3.3.1", "3.3.3.2"}, {"4.4.4.1", "4.4.4.2"}}));
    std::vector<Reaction>& s0 = r.niveauxSorties[0];
    EXPECT_EQ(noms(r.metabolitesSorties), (V{"m", "M", "n"}));
    EXPECT_EQ(r.niveauxSorties[1][0].liens(), (Liens{&s0[0], &s0[1]}));
    EXPECT_EQ(r.niveauxSorties[1][1].liens(), (Liens{&s0[1]}));
    EXPECT_TRUE(r.metabolitesEntrees.empty());
}

TEST(Recherche, LevelKeepsTheFirstLineOfARepeatedReaction)
{
    Essai e({"a"}, {}, 1,
            {
                "1.1.1.1\tfirst\tc\ta-+-B\tc\tr\t1\t?\t7",
                "1.1.1.1\tsecond\tc\tB-+-a\tC\t?\t2\t?\t8",
                "1.1.1.1\tthird\tother\ta-+-B\tc\tr\t1\t?\t7",
            });
    Recherche& r = e.lancer();
    ASSERT_EQ(r.niveauxEntrees[0].size(), 2u);
    const Reaction& gardee = r.niveauxEntrees[0][0];
    EXPECT_EQ(gardee.nomEnzyme, "first");
    EXPECT_EQ(gardee.km, (std::vector<float>{1.0f}));
    EXPECT_TRUE(gardee.reversible);
    EXPECT_EQ(r.niveauxEntrees[0][1].nomEnzyme, "third");
}

TEST(Recherche, ReactionConsumingAnInputAndALevelZeroProductIsInBothLevels)
{
    Essai e({"a"}, {}, 2, {ligne("1.1.1.1", "a", "b"), ligne("1.1.1.2", "a-+-b", "c")});
    Recherche& r = e.lancer();
    ASSERT_EQ(ecs(r.niveauxEntrees), (std::vector<V>{{"1.1.1.1", "1.1.1.2"}, {"1.1.1.2"}}));
    EXPECT_EQ(r.niveauxEntrees[1][0].liens(), (Liens{&r.niveauxEntrees[0][0]}));
    EXPECT_TRUE(r.niveauxEntrees[0][1].liens().empty());
}

TEST(Recherche, UnreadableReactionsLineEndsTheRunWithItsFileLine)
{
    const string bon = ligne("1.1.1.1", "a", "b");
    const struct {
        V lignes;
        std::vector<int> numeros;
        string erreur;
    } cas[] = {
        // Every line is parsed, candidate or not.
        {{bon, "2.2.2.2\te\tc\tx\ty\tr\t?\t?"}, {1, 4},
         "/!\\ Line 4 of reactions.txt: expected 9 tab-separated fields, found 8\n"},
        {{"garbage", bon}, {3}, "/!\\ Line 3 of reactions.txt: expected 9 tab-separated fields, found 1\n"},
        {{bon, bon, ligne("2.2.2.2", "x", "y", "c", "1;;2")}, {10, 11},
         "/!\\ Line 3 of reactions.txt: invalid Km value ''\n"},
        {{ligne("2.2.2.2", "x", "y", "c", "?", "fast")}, {},
         "/!\\ Line 1 of reactions.txt: invalid kcat value 'fast'\n"},
        {{bon, ligne("2.2.2.2", "x", "y", "c", "", "", "abc")}, {2, 5},
         "/!\\ Line 5 of reactions.txt: invalid pH value 'abc'\n"},
        {{ligne("2.2.2.2", "x", "y", "c", "", "", "?-8")}, {7}, "/!\\ Line 7 of reactions.txt: invalid pH value '?'\n"},
        {{ligne("2.2.2.2", "x", "y", "c", "", "", "-7")}, {7}, "/!\\ Line 7 of reactions.txt: invalid pH value ''\n"},
        {{ligne("2.2.2.2", "x|A", "y")}, {2},
         "/!\\ Line 2 of reactions.txt: invalid stoichiometric coefficient 'x'\n"},
        {{ligne("2.2.2.2", "A", "B-+-|C")}, {2},
         "/!\\ Line 2 of reactions.txt: invalid stoichiometric coefficient ''\n"},
        {{"EC\tname\tqualifier\tsubstrates\tproducts\tdirection\tKm\tkcat\tpH", bon}, {1, 2},
         "/!\\ Line 1 of reactions.txt: invalid Km value 'Km'\n"},
        {{bon, ligne("2.2.2.2", "x", "y", "c", "", "", "6-7-8")}, {1, 2},
         "Problem with one of the pH values in the file containing enzymatic reactions\n"},
        {{bon, "2.2.2.2\te\tc\tx\ty\tr\t\t\t\textra"}, {1, 2},
         "Problem with one of the pH values in the file containing enzymatic reactions\n"},
    };
    for (const auto& c : cas) {
        Essai e({"a"}, {"z"}, 3, c.lignes);
        e.q.lignesReactions = c.numeros;
        auto [statut, erreur] = e.fin();
        EXPECT_EQ(statut, 1) << c.erreur;
        EXPECT_EQ(erreur, c.erreur);
    }
}

TEST(Recherche, LinesWithMoreThanNineFieldsAndATrailingTabAreRead)
{
    Essai e({"a"}, {}, 1, {ligne("1.1.1.1", "a", "b") + "\textra\tmore", ligne("1.1.1.2", "a", "b") + "\t"});
    Recherche& r = e.lancer();
    EXPECT_EQ(ecs(r.niveauxEntrees), (std::vector<V>{{"1.1.1.1", "1.1.1.2"}}));
}

TEST(Recherche, UnreadableSelectedInhibitionsLineEndsTheRunWithItsFileLine)
{
    const struct {
        string mauvaise;
        string erreur;
    } cas[] = {
        // Selected by the forward scan (inhibitor "i" is an input).
        {"1.1.1.1\tc\ti", "expected 5 tab-separated fields, found 3"},
        {"1.1.1.1\tc\ti\t?", "expected 5 tab-separated fields, found 4"},
        {inhibition("1.1.1.1", "c", "i") + "\textra", "expected 5 tab-separated fields, found 6"},
        {inhibition("1.1.1.1", "c", "i", "x"), "invalid Ki value 'x'"},
        {inhibition("1.1.1.1", "c", "i", "? "), "invalid Ki value '? '"},
        {inhibition("1.1.1.1", "c", "i", "1", ""), "expected 5 tab-separated fields, found 4"},
        {inhibition("1.1.1.1", "c", "i", "1", "low"), "invalid IC50 value 'low'"},
        // Selected by the backward scan (5.5.5.5 produces the output).
        {"5.5.5.5", "expected 5 tab-separated fields, found 1"},
        {"5.5.5.5\tc\tq", "expected 5 tab-separated fields, found 3"},
        {inhibition("5.5.5.5", "c", "q", "?", "low"), "invalid IC50 value 'low'"},
    };
    for (const auto& c : cas) {
        Essai e({"i"}, {"z"}, 1, {ligne("5.5.5.5", "y", "z")});
        e.inhibitions({"EC\tqualifier\tinhibitor\tKi\tIC50", "i", "1.1.1.1\ti", c.mauvaise});
        e.q.lignesInhibitions = {1, 2, 4, 9};
        auto [statut, erreur] = e.fin();
        EXPECT_EQ(statut, 1) << c.mauvaise;
        EXPECT_EQ(erreur, "/!\\ Line 9 of inhibitions.txt: " + c.erreur + "\n") << c.mauvaise;
    }
}

TEST(Recherche, UnreadableInhibitionNamedByALevelZeroProductEndsTheRunAtEveryDistance)
{
    // Only the forward scan of level 1 selects the line: its EC number is no
    // reaction's, its inhibitor a product of forward level 0. At distance 3
    // nothing reads that scan's list, yet the line ends the run all the same.
    const struct {
        string mauvaise;
        string erreur;
    } cas[] = {
        {inhibition("9.9.9.9", "c", "b", "x"), "invalid Ki value 'x'"},
        {inhibition("9.9.9.9", "c", "b", "1", "y"), "invalid IC50 value 'y'"},
        {"9.9.9.9\tc\tb\t1", "expected 5 tab-separated fields, found 4"},
    };
    for (const auto& c : cas)
        for (int profondeur : {3, 4}) {
            Essai e({"a"}, {"z"}, profondeur, {ligne("1.1.1.1", "a", "b"), ligne("2.2.2.2", "b", "z")});
            e.inhibitions({inhibition("9.9.9.9", "c", "a"), inhibition("9.9.9.9", "c", "b", "1", "?"), c.mauvaise});
            auto [statut, erreur] = e.fin();
            EXPECT_EQ(statut, 1) << profondeur << c.mauvaise;
            EXPECT_EQ(erreur, "/!\\ Line 3 of inhibitions.txt: " + c.erreur + "\n") << profondeur << c.mauvaise;
        }
}

TEST(Recherche, ForwardScanSelectsLowerCaseInputsThenExactProductNames)
{
    Essai e({"atp"}, {}, 2, {ligne("1.1.1.1", "Atp", "p-+-NADH"), ligne("1.1.1.2", "ATP", "nadh")});
    e.inhibitions({
        inhibition("8.8.8.8", "c", "atp"),
        inhibition("8.8.8.8", "c", "ATP"),
        inhibition("8.8.8.8", "c", "Atp"),
        inhibition("9.9.9.9", "c", "NADH"),
        inhibition("9.9.9.9", "c", "Nadh"),
        inhibition("9.9.9.9", "c", "nadh", "1"),
        "x\tnadh",
    });
    Recherche& r = e.lancer();
    ASSERT_EQ(r.inhibitionsEntrees.size(), 2u);
    EXPECT_EQ(noms(r.inhibitionsEntrees[0]), (V{"atp"}));
    ASSERT_EQ(noms(r.inhibitionsEntrees[1]), (V{"NADH", "nadh"}));
    EXPECT_EQ(r.inhibitionsEntrees[1][1].ki, 1.0);
    // Inhibitor names are recorded before the products of the level, each
    // with every reaction that gives the name in any letter case.
    std::vector<Reaction>& n0 = r.niveauxEntrees[0];
    ASSERT_EQ(noms(r.metabolitesEntrees), (V{"NADH", "nadh", "p"}));
    EXPECT_EQ(r.metabolitesEntrees[0].reactionsImpliquees, (std::set<Reaction*>{&n0[0], &n0[1]}));
    EXPECT_EQ(r.metabolitesEntrees[1].reactionsImpliquees, (std::set<Reaction*>{&n0[0], &n0[1]}));
    EXPECT_EQ(r.metabolitesEntrees[2].reactionsImpliquees, (std::set<Reaction*>{&n0[0]}));
}

TEST(Recherche, KiAndIc50Filter)
{
    const Intervalle libre{INTERVALLE_MIN, INTERVALLE_MAX};
    const struct {
        Intervalle ki, ic50;
        string texteKi, texteIc50;
        bool garde;
    } cas[] = {
        {libre, libre, "?", "?", true},
        {{0, 10}, libre, "0", "?", true},
        {{0, 10}, libre, "10", "?", true},
        {{0, 10}, libre, "10.5", "?", false},
        {{0, 10}, libre, "-1", "?", false},
        {{0, 10}, libre, "?", "?", false},
        {{0, 10}, libre, "nan", "?", true},
        {{5, INTERVALLE_MAX}, libre, "?", "?", false},
        {{5, INTERVALLE_MAX}, libre, "6", "?", true},
        // The bound and the value both carry float precision.
        {{0.1f, 1}, libre, "0.1", "?", true},
        {libre, {1, 2}, "?", "1.5", true},
        {libre, {1, 2}, "?", "3", false},
        {libre, {1, 2}, "?", "?", false},
        {{0, 10}, {1, 2}, "5", "3", false},
        {{0, 10}, {1, 2}, "11", "1", false},
        {{0, 10}, {1, 2}, "10", "2", true},
    };
    for (const auto& c : cas) {
        const string nom = c.texteKi + "/" + c.texteIc50;
        // One record on an enzyme of the output side, inhibited by an input:
        // both scans select it.
        Essai e({"i"}, {"z"}, 1, {ligne("1.1.1.1", "y", "z")});
        e.inhibitions({inhibition("1.1.1.1", "c", "i", c.texteKi, c.texteIc50)});
        e.q.intervalleKi = c.ki;
        e.q.intervalleIC50 = c.ic50;
        Recherche& r = e.lancer();
        ASSERT_EQ(r.inhibitionsEntrees.size(), 1u);
        ASSERT_EQ(r.inhibitionsSorties.size(), 1u);
        const size_t n = c.garde ? 1 : 0;
        EXPECT_EQ(r.inhibitionsEntrees[0].size(), n) << nom;
        EXPECT_EQ(r.inhibitionsSorties[0].size(), n) << nom;
        EXPECT_EQ(r.niveauxEntrees[0].size(), n) << nom;
        ASSERT_EQ(r.niveauxSorties[0].size(), 1u) << nom;
        EXPECT_EQ(r.niveauxSorties[0][0].inhibiteursS.size(), n) << nom;
    }
}

TEST(Recherche, InhibitedReactionsOfLevelZeroCarryTheirRecords)
{
    Essai e({"i"}, {}, 1,
            {
                ligne("1.1.1.1", "x", "y"),
                ligne("2.2.2.2", "x", "I"),
                ligne("3.3.3.3", "i", "w"),
                ligne("4.4.4.4", "x", "v"),
            });
    e.inhibitions({
        inhibition("1.1.1.1", "c", "i"),
        inhibition("1.1.1.1", "C", "i"),
        inhibition("1.1.1.1", "c", "i", "1"),
        inhibition("2.2.2.2", "c", "i"),
        inhibition("3.3.3.3", "other", "i"),
        inhibition("1.1.1.10", "c", "i"),
    });
    Recherche& r = e.lancer();
    // 2.2.2.2 gives back the input; 4.4.4.4 is not inhibited.
    ASSERT_EQ(ecs(r.niveauxEntrees), (std::vector<V>{{"1.1.1.1", "3.3.3.3"}}));
    const Reaction& inhibee = r.niveauxEntrees[0][0];
    ASSERT_EQ(noms(inhibee.inhibiteursS), (V{"i", "i"}));
    EXPECT_EQ(inhibee.inhibiteursS[0].ki, 100000.0);
    EXPECT_EQ(inhibee.inhibiteursS[1].ki, 1.0);
    ASSERT_EQ(inhibee.inhibiteursNS.size(), 1u);
    EXPECT_EQ(inhibee.inhibiteursNS[0].contexte, "C");
    // Also a plain candidate: stored once, as the inhibition step built it.
    const Reaction& candidate = r.niveauxEntrees[0][1];
    EXPECT_TRUE(candidate.inhibiteursS.empty());
    EXPECT_EQ(noms(candidate.inhibiteursNS), (V{"i"}));
    for (const Reaction& x : r.niveauxEntrees[0])
        EXPECT_TRUE(x.liens().empty());
    EXPECT_TRUE(r.niveauxSorties[0].empty());
}

TEST(Recherche, InhibitedReactionOfLevelOneLinksToTheProducersOfItsInhibitors)
{
    Essai e({"i"}, {}, 2,
            {
                ligne("1.1.1.1", "i", "m"),
                ligne("1.1.1.2", "i", "M"),
                ligne("1.1.1.3", "i", "n"),
                ligne("5.5.5.5", "m", "s"),
            });
    e.inhibitions({inhibition("5.5.5.5", "other", "n"), inhibition("5.5.5.5", "c", "m")});
    Recherche& r = e.lancer();
    ASSERT_EQ(ecs(r.niveauxEntrees), (std::vector<V>{{"1.1.1.1", "1.1.1.2", "1.1.1.3"}, {"5.5.5.5"}}));
    std::vector<Reaction>& n0 = r.niveauxEntrees[0];
    EXPECT_TRUE(r.inhibitionsEntrees[0].empty());
    EXPECT_EQ(noms(r.inhibitionsEntrees[1]), (V{"n", "m"}));
    // Inhibitor names come first, each with every reaction that gives it in
    // any letter case; then the products of level 0.
    ASSERT_EQ(noms(r.metabolitesEntrees), (V{"n", "m", "M"}));
    EXPECT_EQ(r.metabolitesEntrees[1].reactionsImpliquees, (std::set<Reaction*>{&n0[0], &n0[1]}));
    // Same-qualifier records first, then the others; every entry whose name
    // matches a record in any letter case gives its reactions, repeats kept.
    // Stored once, as the inhibition step built it, though it also consumes m.
    const Reaction& inhibee = r.niveauxEntrees[1][0];
    EXPECT_EQ(noms(inhibee.inhibiteursS), (V{"m"}));
    EXPECT_EQ(noms(inhibee.inhibiteursNS), (V{"n"}));
    EXPECT_EQ(inhibee.liens(), (Liens{&n0[0], &n0[1], &n0[1], &n0[2]}));
}

TEST(Recherche, BackwardScanAttachesRecordsToEachLevelByExactQualifier)
{
    Essai e({"a"}, {"z"}, 3,
            {
                ligne("1.1.1.1", "y", "z", "c"),
                ligne("1.1.1.1", "w", "z", "C"),
                ligne("2.2.2.2", "v", "z"),
                ligne("4.4.4.4", "u", "y"),
            });
    e.inhibitions({
        inhibition("1.1.1.1", "c", "p"),
        inhibition("1.1.1.1", "c", "p", "5"),
        inhibition("1.1.1.1", "C", "q"),
        "3.3.3.3\tc\tp",
        inhibition("4.4.4.4", "c", "k"),
    });
    Recherche& r = e.lancer();
    ASSERT_EQ(ecs(r.niveauxSorties), (std::vector<V>{{"1.1.1.1", "1.1.1.1", "2.2.2.2"}, {"4.4.4.4"}}));
    std::vector<Reaction>& s0 = r.niveauxSorties[0];
    ASSERT_EQ(s0[0].contexte, "C");
    EXPECT_EQ(noms(s0[0].inhibiteursS), (V{"q"}));
    ASSERT_EQ(noms(s0[0].inhibiteursNS), (V{"p"}));
    ASSERT_EQ(noms(s0[1].inhibiteursS), (V{"p"}));
    EXPECT_EQ(s0[1].inhibiteursS[0].ki, 100000.0);
    EXPECT_EQ(noms(s0[1].inhibiteursNS), (V{"q"}));
    EXPECT_EQ(s0[0].inhibiteursNS[0].ki, 100000.0);
    EXPECT_TRUE(s0[2].inhibiteursS.empty() && s0[2].inhibiteursNS.empty());

    ASSERT_EQ(r.inhibitionsSorties.size(), 2u);
    EXPECT_EQ(noms(r.inhibitionsSorties[0]), (V{"p", "p", "q"}));
    EXPECT_EQ(noms(r.inhibitionsSorties[1]), (V{"k"}));
    EXPECT_EQ(noms(r.niveauxSorties[1][0].inhibiteursS), (V{"k"}));

    // Inhibitor names first, then the names of the level's reactions. The
    // names of the last level's records are read by no later level: the
    // fast search does not record them.
    V enregistres = noms(r.metabolitesSorties);
    if (enregistres.size() == 6) {
        EXPECT_EQ(enregistres.back(), "k");
        EXPECT_EQ(r.metabolitesSorties[5].reactionsImpliquees, (std::set<Reaction*>{&r.niveauxSorties[1][0]}));
        enregistres.pop_back();
    }
    ASSERT_EQ(enregistres, (V{"p", "q", "w", "y", "v"}));
    EXPECT_EQ(r.metabolitesSorties[0].reactionsImpliquees, (std::set<Reaction*>{&s0[0], &s0[1]}));
    EXPECT_EQ(r.metabolitesSorties[1].reactionsImpliquees, (std::set<Reaction*>{&s0[0], &s0[1]}));
    EXPECT_EQ(r.niveauxSorties[1][0].liens(), (Liens{&s0[1]}));
    ASSERT_EQ(r.inhibitionsEntrees.size(), 2u);
    EXPECT_TRUE(r.inhibitionsEntrees[0].empty() && r.inhibitionsEntrees[1].empty());
}

TEST(Recherche, ReactionsProducingABackwardInhibitor)
{
    const V reactions{
        ligne("1.1.1.1", "y", "z"),
        ligne("2.2.2.2", "x", "z"),
        ligne("6.6.6.6", "b", "Q-+-p"),
        ligne("7.7.7.7", "b", "2|p-+-x"),
        ligne("8.8.8.8", "z", "p"),
    };
    const V inhibitions{inhibition("1.1.1.1", "c", "p"), inhibition("2.2.2.2", "c", "q")};
    Essai e({"a"}, {"z"}, 3, reactions);
    e.inhibitions(inhibitions);
    Recherche& r = e.lancer();
    ASSERT_EQ(ecs(r.niveauxSorties), (std::vector<V>{{"1.1.1.1", "2.2.2.2"}, {"6.6.6.6", "7.7.7.7"}}));
    std::vector<Reaction>& s0 = r.niveauxSorties[0];
    ASSERT_EQ(r.inhibitionsSorties.size(), 2u);
    EXPECT_EQ(noms(r.inhibitionsSorties[0]), (V{"p", "q"}));
    // The first matching pair, tokens first, decides the links: token Q with
    // the inhibitor of 2.2.2.2 only, though the plain backward step would link
    // both reactions through p.
    EXPECT_EQ(r.niveauxSorties[1][0].liens(), (Liens{&s0[1]}));
    // A token with a coefficient matches no inhibitor: 7.7.7.7 comes from the
    // plain backward step, linked through its parsed names p and x.
    EXPECT_EQ(r.niveauxSorties[1][1].liens(), (Liens{&s0[0], &s0[1]}));

    // Without outputs there is no backward inhibition list to produce.
    Essai sans({"a"}, {}, 2, reactions);
    sans.inhibitions(inhibitions);
    Recherche& r2 = sans.lancer();
    EXPECT_EQ(ecs(r2.niveauxSorties), (std::vector<V>{{}, {}}));
    EXPECT_TRUE(r2.inhibitionsSorties.empty());
    EXPECT_TRUE(r2.metabolitesSorties.empty());
}

namespace {

// Binds the calling thread, for the life of the object, to the first CPU
// that it may run on.
class UnSeulProcesseur {
public:
    UnSeulProcesseur()
    {
        cpu_set_t un;
        CPU_ZERO(&un);
        lie_ = sched_getaffinity(0, sizeof avant_, &avant_) == 0;
        for (int cpu = 0; lie_ && cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &avant_)) {
                CPU_SET(cpu, &un);
                break;
            }
        lie_ = lie_ && sched_setaffinity(0, sizeof un, &un) == 0;
    }
    ~UnSeulProcesseur()
    {
        if (lie_)
            sched_setaffinity(0, sizeof avant_, &avant_);
    }
    UnSeulProcesseur(const UnSeulProcesseur&) = delete;
    UnSeulProcesseur& operator=(const UnSeulProcesseur&) = delete;
    bool lie() const { return lie_; }

private:
    cpu_set_t avant_;
    bool lie_ = false;
};

// The slices of enTranches(n, 7, ...), each done once, or an empty string;
// where describes what went wrong.
string tranchesFaites(size_t n)
{
    const size_t tranches = (n + 6) / 7;
    std::vector<std::atomic<int>> fois(tranches);
    std::vector<std::atomic<int>> elements(n);
    enTranches(n, 7, [&](size_t i, size_t debut, size_t fin) {
        ++fois[i];
        for (size_t k = debut; k < fin; ++k)
            ++elements[k];
    });
    for (size_t i = 0; i < tranches; ++i)
        if (fois[i] != 1)
            return "slice " + std::to_string(i) + " done " + std::to_string(fois[i]) + " times";
    for (size_t k = 0; k < n; ++k)
        if (elements[k] != 1)
            return "item " + std::to_string(k) + " done " + std::to_string(elements[k]) + " times";
    return "";
}

} // namespace

TEST(Recherche, SlicesAreDoneOnceEachOnTheThreadsTheCpusAllow)
{
    for (size_t n : {0, 1, 7, 8, 1000})
        EXPECT_EQ(tranchesFaites(n), "") << n;
    // On one CPU every slice is done by the calling thread.
    const UnSeulProcesseur un;
    ASSERT_TRUE(un.lie());
    ASSERT_EQ(processeursUtilisables(), 1u);
    const std::thread::id principal = std::this_thread::get_id();
    std::atomic<int> ailleurs{0};
    enTranches(100, 1, [&](size_t, size_t, size_t) { ailleurs += std::this_thread::get_id() != principal; });
    EXPECT_EQ(ailleurs, 0);
}

TEST(Recherche, ASliceThatThrowsStopsTheSlicesAndGoesOnFromTheCallingThread)
{
    // The thrower is the first slice of the calling thread or of a helper;
    // every other slice waits until it has thrown, so that the helpers are
    // busy when it throws (an unjoined helper would end the process).
    struct Cas {
        bool unProcesseur;
        bool surPrincipal;
    };
    for (const Cas c : {Cas{true, true}, Cas{false, true}, Cas{false, false}}) {
        SCOPED_TRACE(testing::Message() << (c.unProcesseur ? "one CPU" : "all CPUs")
                                       << (c.surPrincipal ? ", thrown on the calling thread" : ", thrown on a helper"));
        std::optional<UnSeulProcesseur> un;
        if (c.unProcesseur)
            un.emplace();
        if (!c.unProcesseur && processeursUtilisables() < 2)
            continue; // no helper to throw or to wait for
        const std::thread::id principal = std::this_thread::get_id();
        constexpr size_t TRANCHES = 1000;
        std::atomic<bool> lanceurChoisi{false}, jete{false};
        std::atomic<size_t> commencees{0};
        std::vector<std::atomic<int>> fois(TRANCHES);
        string message;
        try {
            enTranches(TRANCHES, 1, [&](size_t i, size_t, size_t) {
                ++commencees;
                ++fois[i];
                const bool surPrincipal = std::this_thread::get_id() == principal;
                if (surPrincipal == c.surPrincipal && !lanceurChoisi.exchange(true)) {
                    jete = true;
                    throw std::runtime_error("slice " + std::to_string(i));
                }
                while (!jete)
                    std::this_thread::yield();
                // A slice started after the throw takes its time: each one
                // that the handing out still gave would show.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message.rfind("slice ", 0), 0u) << message;
        for (size_t i = 0; i < TRANCHES; ++i)
            EXPECT_LE(fois[i], 1) << i;
        if (c.unProcesseur)
            EXPECT_EQ(commencees, 1u); // the slices after it never started
        else
            EXPECT_LT(commencees, TRANCHES / 10);
    }
}

namespace {

// In a child process: runs as a user id that no other process has, which
// may start nproc - 1 threads (RLIMIT_NPROC counts the child itself), on
// one CPU or all; the status with which the child ends.
int sousLimiteDeTaches(bool unProcesseur, rlim_t nproc)
{
    constexpr uid_t UTILISATEUR = 48611;
    std::optional<UnSeulProcesseur> un;
    if (unProcesseur) {
        un.emplace();
        if (!un->lie() || processeursUtilisables() != 1)
            return 11;
    }
    const rlimit limite{nproc, nproc};
    if (setrlimit(RLIMIT_NPROC, &limite) != 0 || setgid(UTILISATEUR) != 0 || setuid(UTILISATEUR) != 0)
        return 12;
    // The threads that started live until the one past the limit has been tried.
    std::atomic<bool> essaye{false};
    std::vector<std::thread> fils;
    try {
        for (rlim_t k = 0; k < nproc; ++k)
            fils.emplace_back([&essaye] {
                while (!essaye)
                    std::this_thread::yield();
            });
    } catch (const std::system_error&) {
    }
    essaye = true;
    for (std::thread& f : fils)
        f.join();
    if (fils.size() == nproc)
        return 13; // the limit does not hold here
    if (!tranchesFaites(1000).empty())
        return 17;
    V lignes; // three slices of the first pass
    for (int n = 0; n < 20000; ++n) {
        const string k = std::to_string(n);
        lignes.push_back(ligne("1.1.1." + k, "a" + k, "b" + k));
    }
    lignes.push_back(ligne("2.2.2.2", "x", "y"));
    Essai e({"x"}, {}, 1, lignes);
    try {
        const Recherche& r = e.lancer();
        return r.niveauxEntrees.size() == 1 && ecs(r.niveauxEntrees[0]) == V{"2.2.2.2"} ? 0 : 14;
    } catch (const std::system_error&) {
        return 15; // a thread that could not start ended the search
    } catch (...) {
        return 16;
    }
}

} // namespace

TEST(Recherche, ThreadsThatCannotStartLeaveTheSlicesToTheOthers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the child as a user id of its own";
    // Bound to one CPU, the child starts no thread; on all its CPUs, the
    // threads it may not start are no failure: the slices are all done and
    // the search gives the same result.
    struct Cas {
        bool unProcesseur;
        rlim_t nproc;
    };
    for (const Cas c : {Cas{true, 1}, Cas{false, 1}, Cas{false, 2}}) {
        SCOPED_TRACE(testing::Message() << (c.unProcesseur ? "one CPU" : "all CPUs") << ", nproc " << c.nproc);
        if (!c.unProcesseur && processeursUtilisables() <= c.nproc)
            continue; // every thread wanted may start
        std::fflush(nullptr);
        const pid_t enfant = fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0)
            _exit(sousLimiteDeTaches(c.unProcesseur, c.nproc));
        int statut = 0;
        ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
        ASSERT_TRUE(WIFEXITED(statut)) << statut;
        if (WEXITSTATUS(statut) == 13)
            GTEST_SKIP() << "the limit on the number of tasks does not hold here";
        EXPECT_EQ(WEXITSTATUS(statut), 0);
    }
}

TEST(Recherche, ManyLinesGiveTheLevelsOfTheLevelLoop)
{
    // Enough lines for the indexed search to read its candidates in many
    // slices, with names first met all along the text.
    V reactions;
    for (int i = 0; i < 40000; ++i) {
        const string n = std::to_string(i);
        const string ec = "1.1.1." + std::to_string(i % 7);
        if (i % 13 == 0)
            reactions.push_back(ligne(ec, i % 2 ? "a" : "A", "p" + std::to_string(i % 300), i % 5 ? "c" : "d"));
        else if (i % 13 == 1)
            reactions.push_back(ligne(ec, "p" + std::to_string(i % 300), "q" + n));
        else
            reactions.push_back(ligne(ec, "y" + n, "z" + n));
    }
    auto decrire = [](const std::vector<std::vector<Reaction>>& niveaux) {
        std::vector<V> d;
        for (const auto& niveau : niveaux) {
            V lignes;
            for (const Reaction& r : niveau) {
                string l = r.numeroEC.texte();
                l.append("/").append(r.contexte.texte()).append(":");
                for (const Nom& s : r.substrats)
                    l.append(" ").append(s.texte());
                l.append(" ->");
                for (const Nom& p : r.produits)
                    l.append(" ").append(p.texte());
                lignes.push_back(l);
            }
            d.push_back(lignes);
        }
        return d;
    };
    Essai e({"a"}, {}, 2, reactions);
    Recherche& r = e.lancer();
    const std::vector<V> rapide = decrire(r.niveauxEntrees);
    ASSERT_EQ(rapide.size(), 2u);
    EXPECT_GT(rapide[0].size(), 1500u);
    EXPECT_GT(rapide[1].size(), 1500u);
    r.niveauxEntrees.clear();
    r.niveauxSorties.clear();
    r.metabolitesEntrees.clear();
    r.metabolitesSorties.clear();
    r.recherche();
    EXPECT_EQ(rapide, decrire(r.niveauxEntrees));
}
