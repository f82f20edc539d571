/*
 * Checks how a Reaction is built from a nine-field line or from separate values, and how it
 * collects inhibitors into its two lists. The helpers feed every test: champs gives a good line
 * with at most one field swapped, inhibiteur builds a record from five fields, and lecture turns a
 * construction into the message of the ErreurLecture it throws. The ReactionLigne tests go column
 * by column through field count, direction, substrate and product terms, Km, kcat and pH, then
 * check which failure is reported first. The ReactionValeurs tests cover the nine-argument
 * constructor, the added and stored inhibitors, and copying.
 */
#include "records/ErreurLecture.h"
#include "records/Inhibiteur.h"
#include "records/Reaction.h"
#include "records/fonctions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using std::string;
using V = std::vector<string>;
using F = std::vector<float>;
using I = std::vector<int>;

namespace {

// Expected wherever a column holds "?"; compared exactly, since EXPECT_EQ on float vectors tests
// equality.
constexpr float MANQUANT = 100000.0f;
// Cases expecting this message also expect messageComplet true, while the "invalid pH value" cases
// expect false.
const string PH_MESSAGE = "Problem with one of the pH values in the file containing enzymatic reactions";

// The nine fields of a good reactions line, one of them replaced.
V champs(size_t colonne = 9, const string& valeur = "")
{
    // Columns are EC number, enzyme name, qualifier, substrates, products, direction, Km, kcat and
    // pH; with the default column 9, which is past the end, nothing is replaced.
    V c{"1.1.1.1", "alcohol dehydrogenase", "Homo sapiens", "A", "B", "r", "?", "?", "7"};
    if (colonne < c.size())
        c[colonne] = valeur;
    return c;
}

// The fields go in as EC number, qualifier, name, Ki and one more "?"; tests read Ki back as a
// number, so "1" gives 1.0.
Inhibiteur inhibiteur(const string& ec, const string& contexte, const string& nom, const string& ki = "?")
{
    return Inhibiteur(V{ec, contexte, nom, ki, "?"});
}

// "name@qualifier" of each record of a vector or a ListeInhibiteurs.
template <typename Liste>
V nomsEtContextes(const Liste& v)
{
    V n;
    for (const Inhibiteur& i : v)
        n.push_back(i.nom.texte() + "@" + i.contexte.texte());
    return n;
}

// The message and messageComplet of the ErreurLecture caught by lecture.
struct Echec {
    string texte; // "" when nothing was thrown
    bool complet = false;
};

// Only ErreurLecture is caught, so any other exception still fails the test; a line that reads
// fine returns the default Echec with empty text.
Echec lecture(const V& c)
{
    try {
        Reaction r(c);
    } catch (const ErreurLecture& e) {
        return {e.what(), e.messageComplet()};
    }
    return {};
}

TEST(ReactionLigne, ReadsEveryColumn)
{
    // Worked through: "2|D-glucose" gives coefficient 2, "1|H2O" is dropped, so the substrates are
    // ATP and D-glucose with {1, 2}; "0.4;?" gives {0.4, MANQUANT}; "7-8" gives its midpoint 7.5.
    const Reaction r(split("2.7.1.1\thexokinase\tHomo sapiens\tATP-+-2|D-glucose-+-1|H2O\tADP-+-D-glucose 6-phosphate"
                           "\tr\t0.4;?\t180\t7-8",
                           '\t'));
    EXPECT_EQ(r.numeroEC, "2.7.1.1");
    EXPECT_EQ(r.nomEnzyme, "hexokinase");
    EXPECT_EQ(r.contexte, "Homo sapiens");
    EXPECT_EQ(r.substrats, (V{"ATP", "D-glucose"}));
    EXPECT_EQ(r.coefSubstrats, (I{1, 2}));
    EXPECT_EQ(r.produits, (V{"ADP", "D-glucose 6-phosphate"}));
    EXPECT_EQ(r.coefProduits, (I{1, 1}));
    EXPECT_TRUE(r.reversible);
    EXPECT_EQ(r.km, (F{0.4f, MANQUANT}));
    EXPECT_EQ(r.kcat, (F{180.0f}));
    EXPECT_EQ(r.ph, (F{7.5f}));
    EXPECT_TRUE(r.inhibiteursNS.empty());
    EXPECT_TRUE(r.inhibiteursS.empty());
    EXPECT_TRUE(r.reactionsLiees.empty());
}

TEST(ReactionLigne, FieldCount)
{
    // Each short line reports the count it found: 0, 1 or 8.
    for (size_t n : {0, 1, 8}) {
        V c = champs();
        c.resize(n);
        EXPECT_EQ(lecture(c).texte, "expected 9 tab-separated fields, found " + std::to_string(n));
    }
    // A line whose pH is empty and last loses that field in the split.
    EXPECT_EQ(lecture(split("1\te\tc\tA\tB\t?\t?\t?\t", '\t')).texte, "expected 9 tab-separated fields, found 8");
    // The count is checked before any column is read.
    V court = champs(3, "x|A");
    // This line has both a bad coefficient and too few fields, and the count is what is reported.
    court.pop_back();
    EXPECT_EQ(lecture(court).texte, "expected 9 tab-separated fields, found 8");

    // Fields after the ninth are ignored, whatever they hold.
    V longue = champs(8, "6");
    // These extra fields would fail as coefficient, pH or empty columns if they were read.
    longue.insert(longue.end(), {"x|bad", "?-?-?", ""});
    const Reaction r(longue);
    EXPECT_EQ(r.ph, (F{6.0f}));
    EXPECT_EQ(r.substrats, (V{"A"}));
}

TEST(ReactionLigne, OnlyLowercaseRIsReversible)
{
    // Anything but exactly "r" in column 5 is irreversible, including case, space and longer
    // texts.
    const struct {
        string sens;
        bool reversible;
    } cas[] = {{"r", true}, {"R", false}, {"r ", false}, {" r", false}, {"?", false}, {"", false}, {"rr", false},
               {"ir", false}};
    for (const auto& c : cas)
        EXPECT_EQ(Reaction(champs(5, c.sens)).reversible, c.reversible) << "'" << c.sens << "'";
}

TEST(ReactionLigne, SubstrateAndProductTerms)
{
    // Terms are split on "-+-"; a term without "|" has coefficient 1 and is kept even as "H2O",
    // and a term with one is split at its first "|", so "3|A|B" names "A|B". Only the exact name
    // "H2O" with a coefficient is dropped. The coefficient comes from the leading integer: "2.5"
    // gives 2, " 4" gives 4, "2x" gives 2. An empty term is kept except at the end: "-+-A" keeps
    // "", "A-+-" does not.
    const struct {
        string colonne;
        V noms;
        I coefs;
    } cas[] = {
        {"", {}, {}},
        {"A", {"A"}, {1}},
        {"H2O", {"H2O"}, {1}}, // only a term with a coefficient is dropped
        {"2|A-+-B", {"A", "B"}, {2, 1}},
        {"3|A|B", {"A|B"}, {3}},
        {"2|", {""}, {2}},
        {"2|H2O-+-A-+-1|H2O", {"A"}, {1}},
        {"2|h2o-+-1|H2O -+-1| H2O", {"h2o", "H2O ", " H2O"}, {2, 1, 1}},
        {"2.5|A", {"A"}, {2}},
        {" 4|A", {"A"}, {4}},
        {"-1|A-+-+3|B-+-2x|C", {"A", "B", "C"}, {-1, 3, 2}},
        {"2147483647|A-+--2147483648|B", {"A", "B"}, {INT_MAX, INT_MIN}},
        {"-+-A", {"", "A"}, {1, 1}},
        {"A-+--+-B", {"A", "", "B"}, {1, 1, 1}},
        {"A-+-", {"A"}, {1}},
        {" Nad+ -+-nad+", {" Nad+ ", "nad+"}, {1, 1}},
    };
    // Each case is read once as substrates and once as products, with the other column at its
    // default to show it is left alone.
    for (const auto& c : cas) {
        const Reaction s(champs(3, c.colonne));
        EXPECT_EQ(s.substrats, c.noms) << "substrates '" << c.colonne << "'";
        EXPECT_EQ(s.coefSubstrats, c.coefs) << "substrates '" << c.colonne << "'";
        EXPECT_EQ(s.produits, (V{"B"}));
        const Reaction p(champs(4, c.colonne));
        EXPECT_EQ(p.produits, c.noms) << "products '" << c.colonne << "'";
        EXPECT_EQ(p.coefProduits, c.coefs) << "products '" << c.colonne << "'";
        EXPECT_EQ(p.substrats, (V{"A"}));
    }
}

TEST(ReactionLigne, CoefficientWithoutDigitsIsAReadFailure)
{
    // The message quotes the text before the first "|": it fails when it has no digits or lies
    // outside the int range. In "A-+-B|2" the term "B|2" gives "B".
    const struct {
        string colonne;
        string texte; // before the first "|"
    } cas[] = {
        {"|A", ""},
        {"x|A", "x"},
        {" |A", " "},
        {"?|H2O", "?"}, // converted before the name is looked at
        {"A-+-B|2", "B"},
        {"-|A", "-"},
        {"2147483648|A", "2147483648"},
        {"-2147483649|A", "-2147483649"},
        {"99999999999999999999|A", "99999999999999999999"},
    };
    for (const auto& c : cas) {
        const string attendu = "invalid stoichiometric coefficient '" + c.texte + "'";
        EXPECT_EQ(lecture(champs(3, c.colonne)).texte, attendu) << c.colonne;
        EXPECT_EQ(lecture(champs(4, c.colonne)).texte, attendu) << c.colonne;
        // A coefficient failure never carries the full message.
        EXPECT_FALSE(lecture(champs(4, c.colonne)).complet);
    }
}

TEST(ReactionLigne, KmAndKcatValues)
{
    // Values are split on ";", "?" gives MANQUANT, trailing text after a number is ignored
    // ("1.5mM"), a single trailing ";" adds nothing, and an empty column gives no values.
    const struct {
        string colonne;
        F valeurs;
    } cas[] = {
        {"", {}},
        {"?", {MANQUANT}},
        {"1.5;?;3", {1.5f, MANQUANT, 3.0f}},
        {"1;", {1.0f}},
        {"1.5mM", {1.5f}},
        {" 2;-0.5;1e2", {2.0f, -0.5f, 100.0f}},
        {"0.1", {0.1f}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Reaction(champs(6, c.colonne)).km, c.valeurs) << "Km '" << c.colonne << "'";
        EXPECT_EQ(Reaction(champs(7, c.colonne)).kcat, c.valeurs) << "kcat '" << c.colonne << "'";
    }
    const struct {
        string colonne;
        string piece;
    } mauvais[] = {
        {"1;;2", ""}, {";1", ""}, {"1;;", ""}, {"? ", "? "}, {"1;abc", "abc"}, {"1e39", "1e39"}, {"?;??", "??"},
    };
    for (const auto& c : mauvais) {
        EXPECT_EQ(lecture(champs(6, c.colonne)).texte, "invalid Km value '" + c.piece + "'") << c.colonne;
        EXPECT_EQ(lecture(champs(7, c.colonne)).texte, "invalid kcat value '" + c.piece + "'") << c.colonne;
    }
}

TEST(ReactionLigne, PhValueOrRangeMidpoint)
{
    // One value, or two bounds on "-" giving their midpoint; a trailing "-" adds no bound, so
    // "6-7-" gives 6.5. The expected value for "0.1-0.2" is worked from the float bounds the same
    // way, so the match can be exact.
    const struct {
        string colonne;
        float ph;
    } cas[] = {
        {"?", MANQUANT},
        {"7", 7.0f},
        {"7-", 7.0f},
        {"7.5 approx", 7.5f},
        {"6-8", 7.0f},
        {"6.5-7", 6.75f},
        {"6-7-", 6.5f},
        {"0.1-0.2", static_cast<float>((0.1f + 0.2f) * 0.5)},
        {"6-8-", 7.0f},
        // Two large bounds: their mean, not an overflow.
        {"3e38-3e38", 3e38f},
    };
    for (const auto& c : cas) {
        const Reaction r(champs(8, c.colonne));
        EXPECT_EQ(r.ph, (F{c.ph})) << "'" << c.colonne << "'";
    }

    // A bound that is "?", empty or not a number is an "invalid pH value" failure; three bounds,
    // an empty column, or an empty pH followed by a tenth field give the full message instead.
    const struct {
        V ligne;
        string texte;
        bool complet;
    } mauvais[] = {
        {champs(8, "?-8"), "invalid pH value '?'", false}, // a range has no missing bound
        {champs(8, "6-?"), "invalid pH value '?'", false},
        {champs(8, "-7"), "invalid pH value ''", false},
        {champs(8, "-"), "invalid pH value ''", false},
        {champs(8, "--"), "invalid pH value ''", false},
        {champs(8, "? "), "invalid pH value '? '", false},
        {champs(8, "neutral"), "invalid pH value 'neutral'", false},
        {champs(8, "6-7-8"), PH_MESSAGE, true},
        {champs(8, "---"), PH_MESSAGE, true},
        {champs(8, ""), PH_MESSAGE, true},
        {split("1	e	c	A	B	?	?	?		note", '	'), PH_MESSAGE, true},
    };
    for (const auto& c : mauvais) {
        const Echec e = lecture(c.ligne);
        // Field 8 is the pH column, printed to name the failing case.
        EXPECT_EQ(e.texte, c.texte) << "'" << c.ligne[8] << "'";
        EXPECT_EQ(e.complet, c.complet) << "'" << c.ligne[8] << "'";
    }
}

TEST(ReactionLigne, FirstFailingColumnIsReported)
{
    // Columns are read in order 3, 4, 6, 7, 8, and within a column term by term, so the first bad
    // one wins: in "1|A-+-x|B-+-y|C" that is "x".
    const struct {
        V ligne;
        string texte;
    } cas[] = {
        {split("1	e	c	x|A	y|B	?	k	c	p", '	'), "invalid stoichiometric coefficient 'x'"},
        {split("1	e	c	A	y|B	?	k	c	p", '	'), "invalid stoichiometric coefficient 'y'"},
        {split("1	e	c	A	B	?	k	c	p", '	'), "invalid Km value 'k'"},
        {split("1	e	c	A	B	?	1	c	p", '	'), "invalid kcat value 'c'"},
        {split("1	e	c	A	B	?	1	1	1-2-3", '	'), PH_MESSAGE},
        {split("1	e	c	1|A-+-x|B-+-y|C	B	?	1	1	7", '	'), "invalid stoichiometric coefficient 'x'"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(lecture(c.ligne).texte, c.texte);
}

TEST(ReactionLigne, InhibitorListsGivenWithTheLine)
{
    // The repeated record shows that lists given with the line are not deduplicated.
    const std::vector<Inhibiteur> a{inhibiteur("9.9.9.9", "x", "a1"), inhibiteur("9.9.9.9", "x", "a1")};
    const std::vector<Inhibiteur> b{inhibiteur("1.1.1.1", "y", "b1")};
    const Reaction r(champs(), a, b);
    // Copied as given: no filter on EC number, qualifier or repeats.
    EXPECT_EQ(nomsEtContextes(r.inhibiteursNS), (V{"a1@x", "a1@x"}));
    EXPECT_EQ(nomsEtContextes(r.inhibiteursS), (V{"b1@y"}));
    EXPECT_EQ(r.substrats, (V{"A"}));
    EXPECT_EQ(r.ph, (F{7.0f}));
    // The line is still checked.
    EXPECT_THROW(Reaction(champs(6, "bad"), a, b), ErreurLecture);
}

TEST(ReactionValeurs, NineArgumentConstructor)
{
    // Here the inhibitors are sorted by qualifier against the reaction's "c", and "far", with
    // another EC number, goes in neither list.
    const std::vector<Inhibiteur> inhibiteurs{
        inhibiteur("1.1.1.1", "c", "same"), inhibiteur("1.1.1.1", "d", "other"), inhibiteur("2.2.2.2", "c", "far")};
    // "1|H2O" is dropped while the plain "H2O" is kept; no pH is passed, so ph stays empty.
    const Reaction r("1.1.1.1", "enzyme", "c", V{"2|A", "1|H2O", "H2O"}, V{"3|A|B", "C"}, F{1.5f, MANQUANT},
                     F{2.0f}, "r", inhibiteurs);
    EXPECT_EQ(r.numeroEC, "1.1.1.1");
    EXPECT_EQ(r.nomEnzyme, "enzyme");
    EXPECT_EQ(r.contexte, "c");
    EXPECT_EQ(r.substrats, (V{"A", "H2O"}));
    EXPECT_EQ(r.coefSubstrats, (I{2, 1}));
    EXPECT_EQ(r.produits, (V{"A|B", "C"}));
    EXPECT_EQ(r.coefProduits, (I{3, 1}));
    EXPECT_TRUE(r.reversible);
    EXPECT_EQ(r.km, (F{1.5f, MANQUANT}));
    EXPECT_EQ(r.kcat, (F{2.0f}));
    EXPECT_TRUE(r.ph.empty());
    EXPECT_EQ(nomsEtContextes(r.inhibiteursS), (V{"same@c"}));
    EXPECT_EQ(nomsEtContextes(r.inhibiteursNS), (V{"other@d"}));
    EXPECT_TRUE(r.reactionsLiees.empty());

    // The direction text follows the same rule as column 5.
    for (const string sens : {"R", "?", "", "r "})
        EXPECT_FALSE(Reaction("1", "e", "c", {}, {}, {}, {}, sens, {}).reversible) << "'" << sens << "'";
    // Terms passed as values are checked as strictly as a line's columns.
    EXPECT_THROW(Reaction("1", "e", "c", V{"x|A"}, {}, {}, {}, "r", {}), ErreurLecture);
}

TEST(ReactionValeurs, AddedInhibitorsAreUniqueByExactName)
{
    // Each list keeps one record per exact name; qualifier and EC number are not compared, and
    // "atp" or "ATP " count as other names.
    Reaction r(champs());
    r.ajoutInhibitions_S(inhibiteur("1.1.1.1", "c", "ATP", "1"));
    r.ajoutInhibitions_S(inhibiteur("2.2.2.2", "d", "ATP", "2")); // same name: the first stays
    r.ajoutInhibitions_S(inhibiteur("1.1.1.1", "c", "atp", "3"));
    r.ajoutInhibitions_NS(inhibiteur("1.1.1.1", "c", "ATP", "4")); // the other list is separate
    r.ajoutInhibitions_NS(inhibiteur("1.1.1.1", "c", "ATP ", "5"));
    r.ajoutInhibitions_NS(inhibiteur("1.1.1.1", "x", "ATP", "6"));
    EXPECT_EQ(nomsEtContextes(r.inhibiteursS), (V{"ATP@c", "atp@c"}));
    ASSERT_EQ(r.inhibiteursS.size(), 2u);
    EXPECT_EQ(r.inhibiteursS[0].ki, 1.0);
    EXPECT_EQ(r.inhibiteursS[1].ki, 3.0);
    EXPECT_EQ(nomsEtContextes(r.inhibiteursNS), (V{"ATP@c", "ATP @c"}));
    EXPECT_EQ(r.inhibiteursNS[0].ki, 4.0);
}

TEST(ReactionValeurs, StoredInhibitorsFollowEcNumberAndQualifier)
{
    Reaction r(champs(2, "c"));
    const std::vector<Inhibiteur> liste{
        inhibiteur("1.1.1.1", "c", "X", "1"),
        inhibiteur("2.2.2.2", "c", "Y"),   // another enzyme
        inhibiteur("1.1.1.1 ", "c", "Y"),  // EC number compared exactly
        inhibiteur("1.1.1.1", "d", "Z", "2"),
        inhibiteur("1.1.1.1", "d", "Z", "3"), // already in the other-qualifier list
        inhibiteur("1.1.1.1", "c", "X", "4"), // already in the same-qualifier list
        inhibiteur("1.1.1.1", "C", "W"),      // qualifier compared exactly
        inhibiteur("1.1.1.1", "c", "Z"),      // same name, other qualifier: a record of its own
        inhibiteur("1.1.1.1", "e", "Z"),
    };
    r.StockageInhibiteur(liste);
    EXPECT_EQ(nomsEtContextes(r.inhibiteursS), (V{"X@c", "Z@c"}));
    EXPECT_EQ(nomsEtContextes(r.inhibiteursNS), (V{"Z@d", "W@C", "Z@e"}));
    EXPECT_EQ(r.inhibiteursS[0].ki, 1.0);
    EXPECT_EQ(r.inhibiteursNS[0].ki, 2.0);

    // A second pass adds nothing.
    r.StockageInhibiteur(liste);
    EXPECT_EQ(nomsEtContextes(r.inhibiteursS), (V{"X@c", "Z@c"}));
    EXPECT_EQ(nomsEtContextes(r.inhibiteursNS), (V{"Z@d", "W@C", "Z@e"}));

    // A record already in the same-qualifier list is skipped even when its
    // qualifier differs from the reaction's.
    Reaction s(champs(2, "c"));
    s.ajoutInhibitions_S(inhibiteur("1.1.1.1", "d", "Z"));
    s.StockageInhibiteur({inhibiteur("1.1.1.1", "d", "Z"), inhibiteur("1.1.1.1", "d", "V")});
    EXPECT_EQ(nomsEtContextes(s.inhibiteursS), (V{"Z@d"}));
    EXPECT_EQ(nomsEtContextes(s.inhibiteursNS), (V{"V@d"}));
}

TEST(ReactionValeurs, CopyKeepsLinkedReactions)
{
    // The linked reactions are compared as addresses, so the copy points at the same a and b.
    Reaction a(champs(0, "1")), b(champs(0, "2"));
    Reaction r(champs());
    r.reactionsLiees = {&a, &b};
    r.ajoutInhibitions_S(inhibiteur("1.1.1.1", "c", "X"));
    const Reaction copie = r;
    EXPECT_EQ(copie.reactionsLiees, (std::vector<Reaction*>{&a, &b}));
    EXPECT_EQ(nomsEtContextes(copie.inhibiteursS), (V{"X@c"}));
    EXPECT_EQ(copie.substrats, r.substrats);
}

} // namespace
