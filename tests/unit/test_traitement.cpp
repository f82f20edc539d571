#include "records/Reaction.h"
#include "query/FinExecution.h"
#include "search/Recherche.h"
#include "query/Requete.h"
#include "join/Traitement.h"

#include "aide_tests.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using std::string;
using V = std::vector<string>;

namespace {

// One reactions line; the enzyme name repeats the EC number.
string ligne(const string& ec, const string& substrats, const string& produits, const string& contexte = "q")
{
    return ec + "\tenzyme " + ec + "\t" + contexte + "\t" + substrats + "\t" + produits + "\t?\t?\t?\t?\n";
}

// Four routes from a to z, each joined at exactly one distance:
// a-m1-m2-m3-z (4), a-n1-n2-z (3), a-p1-z (2) and a=>Z (1, case differs).
const string RESEAU_ROUTES = ligne("1.1.1.1", "a", "m1") + ligne("1.1.1.2", "m1", "m2") + ligne("1.1.1.3", "m2", "m3")
                           + ligne("1.1.1.4", "m3", "z") + ligne("2.1.1.1", "a", "n1") + ligne("2.1.1.2", "n1", "n2")
                           + ligne("2.1.1.3", "n2", "z") + ligne("3.1.1.1", "a", "p1") + ligne("3.1.1.2", "p1", "z")
                           + ligne("4.1.1.1", "a", "Z");

string comptes(int produits, int substrats, int inhibiteurs)
{
    return "Number of intermediate input products:    " + std::to_string(produits)
         + "\nNumber of intermediate output substrates: " + std::to_string(substrats)
         + "\nNumber of intermediate output inhibitors: " + std::to_string(inhibiteurs) + "\n";
}

V ecs(const std::vector<Reaction*>& v)
{
    V n;
    for (const Reaction* r : v)
        n.push_back(r->numeroEC);
    return n;
}

// A query as the command line and the loading would leave it.
struct Parametres {
    V entrees = {};
    V sorties = {};
    int profondeur = 2;
    bool sd = false;
    string reactions = {};
    string inhibitions = {};
    bool bi = false;
};

class TraitementTest : public ::testing::Test {
protected:
    std::unique_ptr<Requete> requete;
    std::unique_ptr<Recherche> recherche;

    void SetUp() override { remettreInterrupteurs(); }
    void TearDown() override { remettreInterrupteurs(); }
    // A new query, filled; the search is not run yet.
    Requete& preparer(const Parametres& q)
    {
        recherche.reset();
        requete = std::make_unique<Requete>();
        requete->entrees = q.entrees;
        requete->sorties = q.sorties;
        requete->sortiesDefinies = !q.sorties.empty();
        requete->profondeur = q.profondeur;
        requete->distancesInferieures = q.sd;
        requete->inhibitionsDemandees = q.bi;
        requete->fichierInhibitions = "inhibitions.tsv";
        requete->fluxReactions << q.reactions;
        requete->fluxInhibitions << q.inhibitions;
        return *requete;
    }

    Recherche& lancer()
    {
        recherche = std::make_unique<Recherche>(*requete);
        return *recherche;
    }

    Recherche& chercher(const Parametres& q)
    {
        preparer(q);
        return lancer();
    }

    // The processing of the search, with what it wrote on stderr.
    std::pair<Traitement, string> traiter()
    {
        testing::internal::CaptureStderr();
        Traitement t(*recherche);
        return {std::move(t), testing::internal::GetCapturedStderr()};
    }

    // An empty processing bound to the search, for calling single steps.
    Traitement lie()
    {
        Traitement t;
        t.rechercheTraitee = recherche.get();
        return t;
    }

};

TEST_F(TraitementTest, DirectReactionIsFoundOnlyByTheDistanceOneStep)
{
    for (bool sd : {false, true}) {
        Requete::_verbose = true;
        chercher({{"a"}, {"b"}, 2, sd, ligne("1.1.1.1", "a", "b")});
        ASSERT_EQ(recherche->niveauxEntrees[0].size(), 1u);
        ASSERT_EQ(recherche->niveauxSorties[0].size(), 1u);
        auto [t, erreur] = traiter();
        // Its product is no backward substrate and its substrate no forward
        // product, so the join of the two levels 0 leaves it out.
        EXPECT_EQ(erreur, "\nDistance 2:\n" + comptes(1, 1, 0)) << "sd " << sd;
        if (sd) {
            ASSERT_EQ(t.reactionsReseau.size(), 1u);
            EXPECT_EQ(t.reactionsReseau[0], &recherche->niveauxEntrees[0][0]);
        } else {
            EXPECT_TRUE(t.reactionsReseau.empty());
        }
    }
}

TEST_F(TraitementTest, DistanceSwitchRunsItsRowDownToOneWithSmallerDistances)
{
    const V route4{"1.1.1.1", "1.1.1.2", "1.1.1.3", "1.1.1.4"};
    const V route3{"2.1.1.1", "2.1.1.2", "2.1.1.3"};
    const V route2{"3.1.1.1", "3.1.1.2"};
    const string d4 = "\nDistance 4:\n" + comptes(3, 3, 0);
    const string d3 = "\nDistance 3:\n" + comptes(4, 3, 0);
    const string d2 = "\nDistance 2:\n" + comptes(4, 4, 0);
    auto plus = [](V a, const V& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        int profondeur;
        bool sd;
        V reseau;
        string erreur;
    } cas[] = {
        {1, false, {"4.1.1.1"}, ""},
        {1, true, {"4.1.1.1"}, ""},
        {2, false, route2, d2},
        {2, true, plus(route2, {"4.1.1.1"}), d2},
        {3, false, route3, d3},
        {3, true, plus(plus(route3, route2), {"4.1.1.1"}), d3 + d2},
        {4, false, route4, d4},
        {4, true, plus(plus(plus(route4, route3), route2), {"4.1.1.1"}), d4 + d3 + d2},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE("distance " + std::to_string(c.profondeur) + (c.sd ? " -sd" : ""));
        Requete::_verbose = true;
        chercher({{"a"}, {"z"}, c.profondeur, c.sd, RESEAU_ROUTES});
        auto [t, erreur] = traiter();
        EXPECT_EQ(ecs(t.reactionsReseau), c.reseau);
        EXPECT_EQ(erreur, c.erreur);
    }
}

TEST_F(TraitementTest, ReactionFoundByTheJoinAndByTheDistanceOneStepIsListedOnce)
{
    // 2.2.2.2 is in both levels 0; the join takes its backward copy first,
    // and the distance-1 step then offers its forward copy, an equal reaction.
    chercher({{"a"}, {"b"}, 2, true, ligne("1.1.1.1", "a", "m") + ligne("2.2.2.2", "a-+-m", "b")});
    auto [t, erreur] = traiter();
    ASSERT_EQ(ecs(t.reactionsReseau), (V{"1.1.1.1", "2.2.2.2"}));
    EXPECT_EQ(t.reactionsReseau[1], &recherche->niveauxSorties[0][0]);
    EXPECT_EQ(erreur, "");
}

TEST_F(TraitementTest, JoinComparesNamesExactlyAndLeavesOutH2O)
{
    const struct {
        string produit;
        string substrat;
        bool joint;
        int produits;
        int substrats;
    } cas[] = {
        {"m", "m", true, 1, 1},
        {"Pyruvate", "pyruvate", false, 1, 1},
        {"H2O", "H2O", false, 0, 0},
        {"h2o", "h2o", true, 1, 1},
        {"H2O", "h2o", false, 0, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.produit + " / " + c.substrat);
        Requete::_verbose = true;
        chercher({{"a"}, {"b"}, 2, false, ligne("1.1.1.1", "a", c.produit) + ligne("2.2.2.2", c.substrat, "b")});
        auto [t, erreur] = traiter();
        EXPECT_EQ(ecs(t.reactionsReseau), (c.joint ? V{"1.1.1.1", "2.2.2.2"} : V{}));
        EXPECT_EQ(erreur, "\nDistance 2:\n" + comptes(c.produits, c.substrats, 0));
        EXPECT_EQ(t.metabolitesCommuns, (c.joint ? std::set<string>{c.substrat} : std::set<string>{}));
    }
}

TEST_F(TraitementTest, DistanceOneStepIgnoresCaseAndExcludesNoName)
{
    const struct {
        string produit;
        string sortie;
        bool trouve;
    } cas[] = {
        {"B", "b", true},
        {"H2O", "h2o", true},
        {"c", "b", false},
    };
    for (const auto& c : cas) {
        Requete::_verbose = true;
        chercher({{"a"}, {c.sortie}, 1, false, ligne("1.1.1.1", "a", c.produit)});
        auto [t, erreur] = traiter();
        EXPECT_EQ(ecs(t.reactionsReseau), (c.trouve ? V{"1.1.1.1"} : V{})) << c.produit;
        EXPECT_EQ(erreur, "") << c.produit;
    }
}

TEST_F(TraitementTest, InhibitorNamesJoinOnlyWithInhibitions)
{
    // 2.2.2.2 shares no substrate with the forward side; its inhibitor w,
    // attached by the search, is the product of 1.1.1.1.
    const struct {
        string produit;
        string inhibiteur;
        V reseau;
        int produits;
        int inhibiteurs;
    } cas[] = {
        {"w", "w", {"1.1.1.1", "2.2.2.2"}, 1, 1},
        {"w", "W", {}, 1, 1},
        {"H2O", "H2O", {}, 0, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.produit + " / " + c.inhibiteur);
        Requete::_verbose = true;
        chercher({{"a"}, {"b"}, 2, false, ligne("1.1.1.1", "a", c.produit) + ligne("2.2.2.2", "y", "b"),
                  "2.2.2.2\tq\t" + c.inhibiteur + "\t?\t?\n", true});
        ASSERT_EQ(noms(recherche->niveauxSorties[0][0].inhibiteursS), V{c.inhibiteur});
        auto [t, erreur] = traiter();
        EXPECT_EQ(ecs(t.reactionsReseau), c.reseau);
        EXPECT_EQ(erreur, "\nDistance 2:\n" + comptes(c.produits, 1, c.inhibiteurs));

        // The same levels without -bi: inhibitor names are not read at all.
        requete->inhibitionsDemandees = false;
        Traitement sans = lie();
        testing::internal::CaptureStderr();
        EXPECT_EQ(sans.connexionEntreNiveau(0, 0), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), comptes(c.produits, 1, 0));
        EXPECT_TRUE(sans.reactionsReseau.empty());
    }
}

TEST_F(TraitementTest, InhibitorInEitherListOfABackwardReactionJoins)
{
    // 2.2.2.2 takes w under its own qualifier, 3.3.3.3 under another one;
    // 3.3.3.3 has no substrate at all.
    chercher({{"a"}, {"b"}, 2, false,
              ligne("1.1.1.1", "a", "w") + ligne("2.2.2.2", "y", "b") + ligne("3.3.3.3", "", "b"),
              "2.2.2.2\tq\tw\t?\t?\n3.3.3.3\tother\tw\t?\t?\n", true});
    ASSERT_EQ(noms(recherche->niveauxSorties[0][1].inhibiteursNS), V{"w"});
    auto [t, erreur] = traiter();
    EXPECT_EQ(ecs(t.reactionsReseau), (V{"1.1.1.1", "2.2.2.2", "3.3.3.3"}));
    EXPECT_EQ(ecs(t.reactionsSortie), (V{"2.2.2.2", "3.3.3.3"}));
    EXPECT_EQ(ecs(t.reactionsEntree), (V{"1.1.1.1"}));
    EXPECT_EQ(t.metabolitesCommuns, std::set<string>{"w"});
}

TEST_F(TraitementTest, JoinAddsAReactionOncePerCallHoweverManyNamesMeet)
{
    chercher({{"a"}, {"b"}, 2, false, ligne("1.1.1.1", "a", "m-+-n") + ligne("2.2.2.2", "m-+-n", "b"),
              "2.2.2.2\tq\tm\t?\t?\n", true});
    Traitement t = lie();
    testing::internal::CaptureStderr();
    // One insertion for each side, though 2.2.2.2 meets through m, n and its
    // inhibitor m, and 1.1.1.1 through both products.
    EXPECT_EQ(t.connexionEntreNiveau(0, 0), 2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ecs(t.reactionsReseau), (V{"1.1.1.1", "2.2.2.2"}));
    EXPECT_EQ(t.reactionsSortie.size(), 1u);
    EXPECT_EQ(t.reactionsEntree.size(), 1u);
    EXPECT_EQ(t.metabolitesCommuns, (std::set<string>{"m", "n"}));
}

TEST_F(TraitementTest, LinkedReactionsEnterOnlyFromLevelsAboveZero)
{
    // At distance 4 both sides meet at level 1 and bring their level-0 links:
    // one insertion for each of the four reactions.
    chercher({{"a"}, {"z"}, 4, false, RESEAU_ROUTES});
    {
        Traitement t = lie();
        testing::internal::CaptureStderr();
        EXPECT_EQ(t.connexionEntreNiveau(1, 1), 4);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ecs(t.reactionsReseau), (V{"1.1.1.1", "1.1.1.2", "1.1.1.3", "1.1.1.4"}));
        EXPECT_EQ(ecs(t.reactionsEntree), (V{"1.1.1.2"}));
        EXPECT_EQ(ecs(t.reactionsSortie), (V{"1.1.1.3"}));
    }

    // Level-0 reactions carry no links from the search; give them one to a
    // reaction that no join reaches, and it stays out of the network.
    Reaction* isolee = nullptr;
    for (Reaction& r : recherche->niveauxSorties[1])
        if (r.numeroEC == "1.1.1.3")
            isolee = &r;
    ASSERT_NE(isolee, nullptr);
    for (Reaction& r : recherche->niveauxEntrees[0])
        r.reactionsLiees = {isolee};
    for (Reaction& r : recherche->niveauxSorties[0])
        r.reactionsLiees = {isolee};
    for (auto [e, s, attendu] : {std::tuple{0, 0, V{"3.1.1.1", "3.1.1.2"}},
                                 std::tuple{0, 1, V{"2.1.1.1", "2.1.1.2", "2.1.1.3"}}}) {
        Traitement t = lie();
        testing::internal::CaptureStderr();
        t.connexionEntreNiveau(e, s);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ecs(t.reactionsReseau), attendu) << e << "," << s;
    }
}

TEST_F(TraitementTest, WalkGoesOnOverANameListThatTheInsertionsSorted)
{
    // 5.5.5.5 of backward level 1 (substrates n, m) meets the forward side
    // through n; inserting its linked reaction, which has the same EC number,
    // qualifier and name counts, sorts its substrates to m, n in place. The
    // walk then reads n again at the second position, so m is never taken
    // and 1.1.1.2, which produces m, stays out.
    chercher({{"a"}, {"z"}, 3, false,
              ligne("1.1.1.1", "a", "n") + ligne("1.1.1.2", "a", "m") + ligne("5.5.5.5", "p-+-k", "z")
                  + ligne("5.5.5.5", "n-+-m", "p")});
    Requete::_verbose = true;
    auto [t, erreur] = traiter();
    EXPECT_EQ(erreur, "\nDistance 3:\n" + comptes(2, 1, 0));
    EXPECT_EQ(ecs(t.reactionsReseau), (V{"1.1.1.1", "5.5.5.5", "5.5.5.5"}));
    EXPECT_EQ(t.reactionsSortie[0]->substrats, (V{"m", "n"}));
    EXPECT_EQ(t.metabolitesCommuns, std::set<string>{"n"});
}

TEST_F(TraitementTest, RowsOfTheDistanceSwitchOneByOne)
{
    chercher({{"a"}, {"z"}, 4, false, RESEAU_ROUTES});
    const struct {
        void (Traitement::*rang)();
        V reseau;
        string erreur;
    } cas[] = {
        {&Traitement::prodondeur4, {"1.1.1.1", "1.1.1.2", "1.1.1.3", "1.1.1.4"}, "\nDistance 4:\n" + comptes(3, 3, 0)},
        {&Traitement::prodondeur3, {"2.1.1.1", "2.1.1.2", "2.1.1.3"}, "\nDistance 3:\n" + comptes(4, 3, 0)},
        {&Traitement::prodondeur2, {"3.1.1.1", "3.1.1.2"}, "\nDistance 2:\n" + comptes(4, 4, 0)},
        {&Traitement::prodondeur1, {"4.1.1.1"}, ""},
    };
    for (bool verbeux : {true, false}) {
        Requete::_verbose = verbeux;
        for (const auto& c : cas) {
            Traitement t = lie();
            testing::internal::CaptureStderr();
            (t.*c.rang)();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), verbeux ? c.erreur : "");
            EXPECT_EQ(ecs(t.reactionsReseau), c.reseau);
        }
    }
}

TEST_F(TraitementTest, InhibitionsAttachToEveryReactionOfTheirEcNumber)
{
    // Two reactions of 1.1.1.1 that differ only by the case of their
    // qualifier; the search attaches nothing to them (their EC number is on
    // no backward reaction and no inhibitor is an input).
    preparer({{"a"}, {"b"}, 2, false,
              ligne("1.1.1.1", "a", "m", "Homo sapiens") + ligne("1.1.1.1", "a", "m", "homo sapiens")
                  + ligne("2.2.2.2", "m", "b-+-H2O"),
              "1.1.1.1\tHomo sapiens\tm\t5\t?\n"
              "1.1.1.1\thomo sapiens\tb\t?\t?\n"
              "1.1.1.1\tHomo sapiens\tm\t5\t?\n"
              "1.1.1.1\tHomo sapiens\tzzz\tnot a number\t?\n" // inhibitor outside the network
              "1.1.1.1\tHomo sapiens\tM\t?\t?\n"              // names compare exactly
              "7.7.7.7\tHomo sapiens\tm\t?\n"                 // EC number outside the network
              "1.1.1.1\tHomo sapiens\n"                       // no inhibitor column
              "2.2.2.2\tq\tb\t0.5\t?\n"                       // the search attached it already
              "1.1.1.1\tHomo sapiens\tH2O\t?\t?\n",           // H2O counts as a network metabolite here
              true});
    requete->intervalleKi = {0, 1}; // filters the search's records only
    lancer();
    ASSERT_EQ(noms(recherche->niveauxSorties[0][0].inhibiteursS), V{"b"});

    auto [t, erreur] = traiter();
    EXPECT_EQ(erreur, "");
    ASSERT_EQ(ecs(t.reactionsReseau), (V{"1.1.1.1", "1.1.1.1", "2.2.2.2"}));
    const Reaction& homo = *t.reactionsReseau[0];
    const Reaction& homoMinuscule = *t.reactionsReseau[1];
    const Reaction& sortie = *t.reactionsReseau[2];
    ASSERT_EQ(homo.contexte, "Homo sapiens");
    EXPECT_EQ(noms(homo.inhibiteursS), (V{"m", "m", "H2O"}));
    EXPECT_EQ(noms(homo.inhibiteursNS), (V{"b"}));
    EXPECT_EQ(noms(homoMinuscule.inhibiteursS), (V{"b"}));
    EXPECT_EQ(noms(homoMinuscule.inhibiteursNS), (V{"m", "m", "H2O"}));
    EXPECT_EQ(noms(sortie.inhibiteursS), (V{"b", "b"}));
    EXPECT_TRUE(sortie.inhibiteursNS.empty());

    const Inhibiteur& i = homo.inhibiteursS[0];
    EXPECT_EQ(i.numeroEC, "1.1.1.1");
    EXPECT_EQ(i.contexte, "Homo sapiens");
    EXPECT_EQ(i.ki, 5.0);
    EXPECT_EQ(i.ic50, 100000.0);
}

TEST_F(TraitementTest, SelectedInhibitionsLineThatCannotBeReadEndsTheRun)
{
    const struct {
        string ligne;
        string probleme;
    } cas[] = {
        {"1.1.1.1\tq\tm", "expected 5 tab-separated fields, found 3"},
        {"1.1.1.1\tq\tm\t?", "expected 5 tab-separated fields, found 4"},
        {"1.1.1.1\tq\tm\t?\t?\textra", "expected 5 tab-separated fields, found 6"},
        {"1.1.1.1\tq\tm\tx\t?", "invalid Ki value 'x'"},
        {"1.1.1.1\tq\tm\t?\tabc", "invalid IC50 value 'abc'"},
    };
    for (const auto& c : cas) {
        for (bool numerotee : {false, true}) {
            // The search selects neither line: m is no input and 1.1.1.1 is
            // on no backward reaction.
            chercher({{"a"}, {"b"}, 2, false, ligne("1.1.1.1", "a", "m") + ligne("2.2.2.2", "m", "b"),
                      "1.1.1.1\tq\tzzz\t?\t?\n" + c.ligne + "\n", true});
            if (numerotee)
                requete->lignesInhibitions = {3, 7};
            auto [statut, erreur] = fin([&] { Traitement t(*recherche); });
            EXPECT_EQ(statut, 1) << c.ligne;
            EXPECT_EQ(erreur, "/!\\ Line " + string(numerotee ? "7" : "2") + " of inhibitions.tsv: " + c.probleme
                                  + "\n");
        }
    }
}

} // namespace
