#include "records/Inhibiteur.h"
#include "records/Metabolite.h"
#include "records/Reaction.h"
#include "records/fonctions.h"
#include "records/insertReaction.h"

#include "aide_tests.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using std::string;
using V = std::vector<string>;

namespace {

// A reaction read from one tab-joined reactions line.
Reaction lue(const string& ligne)
{
    // The fields go to the Reaction constructor in file order, so a test line must hold them in
    // the order that constructor reads.
    return Reaction(split(ligne, '\t'));
}

// A reaction whose only varying parts are those the comparisons read.
Reaction R(const string& ec, const string& substrats, const string& produits, const string& contexte = "c")
{
    // Fields as written here: EC number, enzyme name, qualifier, substrates, products, then four
    // fixed fields. Several names in one field are joined with "-+-", as the cases below use it.
    return lue(ec + "\tenzyme\t" + contexte + "\t" + substrats + "\t" + produits + "\tr\t?\t?\t7");
}

// Inhibitor fields in order: EC number, qualifier, name, ki, and one more "?" field; ki defaults
// to "?".
Inhibiteur I(const string& nom, const string& ec = "1.1.1.1", const string& contexte = "c", const string& ki = "?")
{
    return Inhibiteur(split(ec + "\t" + contexte + "\t" + nom + "\t" + ki + "\t?", '\t'));
}

// "EC:substrates>products" of each reaction, in list order.
string decrire(const Reaction& r)
{
    // Lists are written in their current order, not sorted, so an expected string shows whether a
    // comparison reordered them.
    string s = r.numeroEC.texte() + ":";
    for (size_t i = 0; i < r.substrats.size(); ++i)
        s += (i ? "," : "") + r.substrats[i].texte();
    s += ">";
    for (size_t i = 0; i < r.produits.size(); ++i)
        s += (i ? "," : "") + r.produits[i].texte();
    return s;
}

// Same text form for a whole list, keeping list order so insertion order can be checked.
V decrire(const std::vector<Reaction>& v)
{
    V d;
    for (const Reaction& r : v)
        d.push_back(decrire(r));
    return d;
}

} // namespace

// Every pair of the texts below must order under Nom as under std::string::compare. For char that
// compares bytes as unsigned char, so "\xff" and the bytes of "\xc3\xa9" sort after
// "zzzzzzzzzzzz", and "abcdefgh\0" sorts after "abcdefgh" as the longer text with an equal prefix.
TEST(Nom, OrdersAsItsTextBytesUnsigned)
{
    using namespace std::string_literals;
    // Around the eight bytes that a name compares first: prefixes, NUL
    // bytes, bytes above 127, texts equal up to the ninth byte.
    const V textes{""s, "\0"s, "\0\0"s, "a"s, "a\0"s, "a\0b"s, "ab"s, "abcdefgh"s, "abcdefgh\0"s, "abcdefghi"s,
                   "abcdefghj"s, "abcdefgz"s, "abcdefg"s, "B"s, "b"s, "\xc3\xa9"s, "\xff"s, "\x7f"s, "zzzzzzzzzzzz"s};
    for (const string& a : textes)
        for (const string& b : textes) {
            // compare may return any magnitude, so only the sign and equality are checked below.
            const int attendu = a.compare(b);
            const int obtenu = Nom(a).compare(Nom(b));
            EXPECT_EQ(obtenu < 0, attendu < 0) << a << " / " << b;
            EXPECT_EQ(obtenu == 0, attendu == 0) << a << " / " << b;
            EXPECT_EQ(Nom(a) < Nom(b), attendu < 0) << a << " / " << b;
        }
}

// In a release build the check is not compiled, so the test is skipped rather than expecting a
// death.
TEST(NomDeathTest, ANameMadeOffTheMainThreadStopsADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is part of debug builds only";
#else
    // The parallel steps of the search only look names up; one that made a
    // name would race with the others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style re-runs the test binary to execute the death statement, which is needed
    // because the statement starts a thread; the death must come from the worker's construction,
    // and the message must contain "off the thread".
    EXPECT_DEATH(
        {
            const Nom principal("made on the main thread");
            std::thread([] { Nom("made on a worker thread"); }).join();
        },
        "off the thread");
    // Looking a name up off the main thread is allowed.
    const Nom connu("a known name");
    // trouver fills n and tells whether the text is already known; the result is carried back
    // through trouve after join, so the worker only reads.
    bool trouve = false;
    std::thread([&] {
        Nom n;
        trouve = Nom::trouver("a known name", n) && n == connu;
    }).join();
    EXPECT_TRUE(trouve);
#endif
}

// memeContenu sorts its first argument in place, case-sensitively, then compares element by
// element ignoring case; aApres is the left list after the call. Where the sizes differ, aApres
// stays unsorted, so no sorting happens in that case. Duplicates count: {"A","A","B"} and
// {"A","B","B"} differ.
TEST(MemeContenu, SortsCaseSensitivelyThenComparesIgnoringCase)
{
    const struct {
        V a, b;
        bool attendu;
        V aApres;
    } cas[] = {
        {{"ATP", "ADP"}, {"atp", "adp"}, true, {"ADP", "ATP"}},
        // ATP, adp sorts as is while atp, ADP sorts to ADP, atp: the case
        // changes the order, so the pairs no longer line up.
        {{"ATP", "adp"}, {"atp", "ADP"}, false, {"ATP", "adp"}},
        {{"B", "A"}, {"a", "b"}, true, {"A", "B"}},
        {{"A", "A", "B"}, {"A", "B", "B"}, false, {"A", "A", "B"}},
        {{"B", "A"}, {"A"}, false, {"B", "A"}},
        {{"B", "A"}, {"B", "A", "C"}, false, {"B", "A"}},
        {{}, {}, true, {}},
        {{"A"}, {}, false, {"A"}},
    };
    for (const auto& c : cas) {
        V a = c.a;
        // b is const, so only a can be changed by the call.
        const V b = c.b;
        EXPECT_EQ(memeContenu(a, b), c.attendu) << ::testing::PrintToString(c.a);
        EXPECT_EQ(a, c.aApres) << ::testing::PrintToString(c.a);
    }
}

TEST(ReactionComparaison, KeysDecideInOrderAndEqualReactionsAreEachLessThanTheOther)
{
    const struct {
        Reaction a, b;
        bool aMoinsB, bMoinsA, different;
    } cas[] = {
        // EC numbers and qualifiers compare byte by byte.
        {R("1.1.1.10", "A", "B"), R("1.1.1.2", "A", "B"), true, false, true},
        {R("1.1.1.1", "A", "B"), R("1.1.1.10", "A", "B"), true, false, true},
        {R("1.1.1.1", "A", "B", "Z"), R("1.1.1.1", "A", "B", "a"), true, false, true},
        // An earlier EC number wins over a shorter reaction.
        {R("1.1.1.1", "A-+-B-+-C", "D"), R("1.1.1.2", "A", "D"), true, false, true},
        // Fewer substrates first, whatever the products; then fewer products.
        {R("1.1.1.1", "A", "C-+-D-+-E"), R("1.1.1.1", "A-+-B", "C"), true, false, true},
        {R("1.1.1.1", "Z", "C"), R("1.1.1.1", "A", "C-+-D"), true, false, true},
        // Equal keys: "less" means equal lists, so the tie is not strict.
        {R("1.1.1.1", "A-+-B", "C"), R("1.1.1.1", "B-+-A", "C"), true, true, false},
        {R("1.1.1.1", "atp", "ADP"), R("1.1.1.1", "ATP", "adp"), true, true, false},
        {R("1.1.1.1", "A-+-B", "C"), R("1.1.1.1", "A-+-D", "C"), false, false, true},
        {R("1.1.1.1", "A", "C"), R("1.1.1.1", "A", "D"), false, false, true},
        // Letter case of the qualifier counts.
        {R("1.1.1.1", "A", "C", "c"), R("1.1.1.1", "A", "C", "C"), false, true, true},
    };
    // When all four keys tie, operator< is true only if the name lists match ignoring case, so
    // equal reactions are each less than the other, and reactions with different names are neither
    // less nor equal.
    for (const auto& c : cas) {
        const string nom = decrire(c.a) + "/" + c.a.contexte.texte() + " vs " + decrire(c.b) + "/" + c.b.contexte.texte();
        // Mutable copies, because operator< and operator!= may sort the lists of their left
        // operand.
        Reaction a = c.a, b = c.b;
        EXPECT_EQ(a < b, c.aMoinsB) << nom;
        EXPECT_EQ(b < a, c.bMoinsA) << nom;
        EXPECT_EQ(a != b, c.different) << nom;
        EXPECT_EQ(b != a, c.different) << nom;
    }
}

TEST(ReactionComparaison, IgnoresEnzymeNameDirectionAndKineticValues)
{
    // Enzyme name, direction, the kinetic fields and pH all differ; only EC number, qualifier and
    // names agree, and that is enough for all three comparisons.
    Reaction a = lue("1.1.1.1\tfirst\tc\tA\tB\tr\t1;2\t3\t7");
    Reaction b = lue("1.1.1.1\tsecond\tc\tA\tB\t?\t?\t\t6-8");
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a.memeReaction(b));
}

TEST(ReactionComparaison, SortsOnlyTheListsOfTheLeftOperandAndOnlyAsFarAsItCompares)
{
    {
        // All four keys equal: both lists of the left operand get sorted.
        Reaction a = R("1.1.1.1", "B-+-A", "D-+-C"), b = R("1.1.1.1", "B-+-A", "D-+-C");
        // All four keys equal, so the names are reached and both lists of a are sorted; b, the
        // right operand, keeps its order.
        EXPECT_TRUE(a < b);
        EXPECT_EQ(a.substrats, (V{"A", "B"}));
        EXPECT_EQ(a.produits, (V{"C", "D"}));
        EXPECT_EQ(b.substrats, (V{"B", "A"}));
        EXPECT_EQ(b.produits, (V{"D", "C"}));
    }
    {
        // Another key decides: nothing is sorted.
        Reaction a = R("1.1.1.2", "B-+-A", "D-+-C"), b = R("1.1.1.1", "B-+-A", "D-+-C");
        // The EC number decides before any list is reached.
        EXPECT_FALSE(a < b);
        EXPECT_TRUE(a != b);
        EXPECT_EQ(a.substrats, (V{"B", "A"}));
        EXPECT_EQ(a.produits, (V{"D", "C"}));
    }
    {
        // Substrates differ: products are never reached.
        Reaction a = R("1.1.1.1", "B-+-A", "D-+-C"), b = R("1.1.1.1", "A-+-X", "C-+-D");
        // Substrates are sorted and found different ({A,B} against {A,X}), so the products of a
        // keep their order.
        EXPECT_FALSE(a < b);
        EXPECT_EQ(a.substrats, (V{"A", "B"}));
        EXPECT_EQ(a.produits, (V{"D", "C"}));
    }
    {
        Reaction a = R("1.1.1.1", "B-+-A", "D-+-C"), b = R("1.1.1.1", "A-+-B", "C-+-D");
        // operator!= sorts the left operand's lists the same way as operator<.
        EXPECT_FALSE(a != b);
        EXPECT_EQ(a.substrats, (V{"A", "B"}));
        EXPECT_EQ(a.produits, (V{"C", "D"}));
    }
}

// memeReaction ignores EC number and qualifier and compares names ignoring case. The left
// operand's substrates are sorted once the substrate counts match; its products only if the
// substrates then agree and the product counts match. Case 4: substrates agree, but 2 products
// against 1, so the products stay D, C.
TEST(ReactionComparaison, MemeReactionComparesNamesOnlyWithBothOverloads)
{
    const struct {
        Reaction a, b;
        bool meme;
        V substratsApres, produitsApres;
    } cas[] = {
        // EC number and qualifier play no part here.
        {R("1.1.1.1", "B-+-A", "D-+-C"), R("9.9.9.9", "a-+-b", "c-+-d", "other"), true, {"A", "B"}, {"C", "D"}},
        {R("1.1.1.1", "B-+-A", "D-+-C"), R("1.1.1.1", "A", "C-+-D"), false, {"B", "A"}, {"D", "C"}},
        {R("1.1.1.1", "B-+-A", "D-+-C"), R("1.1.1.1", "A-+-X", "C-+-D"), false, {"A", "B"}, {"D", "C"}},
        {R("1.1.1.1", "B-+-A", "D-+-C"), R("1.1.1.1", "A-+-B", "C"), false, {"A", "B"}, {"D", "C"}},
        {R("1.1.1.1", "B-+-A", "D-+-C"), R("1.1.1.1", "A-+-B", "C-+-E"), false, {"A", "B"}, {"C", "D"}},
    };
    for (const auto& c : cas) {
        const string nom = decrire(c.a) + " vs " + decrire(c.b);
        // Two separate copies so each overload starts from the same unsorted lists; b is const and
        // must come out unchanged.
        Reaction parPointeur = c.a, parReference = c.a;
        const Reaction b = c.b;
        EXPECT_EQ(parPointeur.memeReaction(&b), c.meme) << nom;
        EXPECT_EQ(parReference.memeReaction(b), c.meme) << nom;
        EXPECT_EQ(parPointeur.substrats, c.substratsApres) << nom;
        EXPECT_EQ(parPointeur.produits, c.produitsApres) << nom;
        EXPECT_EQ(parReference.substrats, c.substratsApres) << nom;
        EXPECT_EQ(parReference.produits, c.produitsApres) << nom;
        EXPECT_EQ(b.substrats, c.b.substrats) << nom;
    }
}

// memeInhibiteurs sorts both S lists and both NS lists of both reactions by name in byte order, so
// "B" precedes "a". Only names count: b's "B" has another EC number, qualifier and ki and still
// matches.
TEST(ReactionComparaison, MemeInhibiteursSortsBothReactionsByName)
{
    Reaction a = R("1.1.1.1", "A", "B"), b = R("2.2.2.2", "X", "Y");
    a.inhibiteursS = {I("c"), I("a"), I("B")};
    b.inhibiteursS = {I("B", "9.9.9.9", "other", "5"), I("c"), I("a")};
    a.inhibiteursNS = {I("y"), I("x")};
    b.inhibiteursNS = {I("x"), I("y")};
    EXPECT_TRUE(a.memeInhibiteurs(&b));
    EXPECT_EQ(noms(a.inhibiteursS), (V{"B", "a", "c"}));
    EXPECT_EQ(noms(b.inhibiteursS), (V{"B", "a", "c"}));
    EXPECT_EQ(noms(a.inhibiteursNS), (V{"x", "y"}));
    EXPECT_EQ(noms(b.inhibiteursNS), (V{"x", "y"}));

    // Two reactions with no inhibitors at all count as the same.
    Reaction sans1 = R("1.1.1.1", "A", "B"), sans2 = R("1.1.1.1", "A", "B");
    EXPECT_TRUE(sans1.memeInhibiteurs(&sans2));
}

// Unlike memeContenu, names must match exactly in case. S and NS lists are compared separately, so
// a name in one list never matches the same name in the other, and duplicates count.
TEST(ReactionComparaison, MemeInhibiteursIsExactAndKeepsTheListsApart)
{
    const struct {
        V aS, aNS, bS, bNS;
        bool meme;
    } cas[] = {
        {{"atp"}, {}, {"ATP"}, {}, false},
        {{}, {"b", "a"}, {}, {"a", "b"}, true},
        {{"x"}, {}, {}, {"x"}, false},
        {{"x"}, {"y"}, {"y"}, {"x"}, false},
        {{"a", "a"}, {}, {"a", "a"}, {}, true},
        {{"a", "a"}, {}, {"a", "b"}, {}, false},
    };
    // Builds inhibitors with default EC number, qualifier and ki, so only the name varies.
    auto liste = [](const V& n) {
        std::vector<Inhibiteur> v;
        for (const string& s : n)
            v.push_back(I(s));
        return v;
    };
    for (const auto& c : cas) {
        Reaction a = R("1.1.1.1", "A", "B"), b = R("1.1.1.1", "A", "B");
        a.inhibiteursS = liste(c.aS);
        a.inhibiteursNS = liste(c.aNS);
        b.inhibiteursS = liste(c.bS);
        b.inhibiteursNS = liste(c.bNS);
        EXPECT_EQ(a.memeInhibiteurs(&b), c.meme) << ::testing::PrintToString(c.aS) << ::testing::PrintToString(c.aNS);
    }
}

// With S lists of 2 and 3 entries the result is false both ways, and no list of either reaction is
// sorted, not even the NS lists of equal size.
TEST(ReactionComparaison, MemeInhibiteursWithOtherSizesSortsNothing)
{
    Reaction a = R("1.1.1.1", "A", "B"), b = R("1.1.1.1", "A", "B");
    a.inhibiteursS = {I("b"), I("a")};
    b.inhibiteursS = {I("c"), I("b"), I("a")};
    a.inhibiteursNS = {I("z"), I("y")};
    b.inhibiteursNS = {I("z"), I("y")};
    EXPECT_FALSE(a.memeInhibiteurs(&b));
    EXPECT_FALSE(b.memeInhibiteurs(&a));
    EXPECT_EQ(noms(a.inhibiteursS), (V{"b", "a"}));
    EXPECT_EQ(noms(b.inhibiteursS), (V{"c", "b", "a"}));
    EXPECT_EQ(noms(a.inhibiteursNS), (V{"z", "y"}));
    EXPECT_EQ(noms(b.inhibiteursNS), (V{"z", "y"}));
}

// insertReaction on a list of reactions keeps the four keys non-decreasing and returns true when
// it inserts. A reaction that is neither less nor equal to the first of a run of equal keys goes
// in front of it: P>Q, R>S, T>U all tie on the keys, so they come out in reverse arrival order.
TEST(InsertReaction, KeepsTheFourKeysInNonDecreasingOrder)
{
    const struct {
        std::vector<Reaction> entree;
        V attendu;
    } cas[] = {
        {{R("1.1.1.2", "A", "B"), R("1.1.1.10", "A", "B")}, {"1.1.1.10:A>B", "1.1.1.2:A>B"}},
        {{R("1.1.1.1", "A-+-B", "C"), R("1.1.1.1", "A", "C-+-D"), R("1.1.1.1", "A", "C")},
         {"1.1.1.1:A>C", "1.1.1.1:A>C,D", "1.1.1.1:A,B>C"}},
        // Same keys, other names: each newcomer goes in front of the run.
        {{R("1.1.1.1", "A-+-B", "C"), R("1.1.1.1", "A-+-D", "C")}, {"1.1.1.1:A,D>C", "1.1.1.1:A,B>C"}},
        {{R("1.1.1.1", "P", "Q"), R("1.1.1.1", "R", "S"), R("1.1.1.1", "T", "U")},
         {"1.1.1.1:T>U", "1.1.1.1:R>S", "1.1.1.1:P>Q"}},
    };
    for (const auto& c : cas) {
        std::vector<Reaction> liste;
        for (const Reaction& r : c.entree) {
            Reaction copie = r;
            EXPECT_TRUE(insertReaction(liste, copie)) << decrire(r);
        }
        EXPECT_EQ(decrire(liste), c.attendu);
    }
    // The qualifier is the second key.
    std::vector<Reaction> liste;
    // Qualifiers "z", "Z", "a" come out as "Z", "a", "z" by byte value.
    for (const char* contexte : {"z", "Z", "a"}) {
        Reaction r = R("1.1", "A", "B", contexte);
        insertReaction(liste, r);
    }
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_EQ(liste[0].contexte, "Z");
    EXPECT_EQ(liste[1].contexte, "a");
    EXPECT_EQ(liste[2].contexte, "z");
}

// A repeat is refused only when it equals, ignoring case and order, the reaction the walk stops
// at; "b-+-a" > "c" equals x, the only entry, so it is refused.
TEST(InsertReaction, RefusesARepeatOnlyWhenItFollowsAnEqualReaction)
{
    std::vector<Reaction> liste;
    Reaction x = R("1.1.1.1", "A-+-B", "C");
    Reaction y = R("1.1.1.1", "A-+-D", "C");
    EXPECT_TRUE(insertReaction(liste, x));
    Reaction xBis = R("1.1.1.1", "b-+-a", "c");
    EXPECT_FALSE(insertReaction(liste, xBis));
    EXPECT_EQ(liste.size(), 1u);

    EXPECT_TRUE(insertReaction(liste, y));
    EXPECT_EQ(decrire(liste), (V{"1.1.1.1:A,D>C", "1.1.1.1:A,B>C"}));

    // Equal to Y, the first of the run: refused.
    Reaction yBis = R("1.1.1.1", "D-+-A", "C");
    EXPECT_FALSE(insertReaction(liste, yBis));
    EXPECT_EQ(liste.size(), 2u);

    // Equal to X, but the walk stops at Y in front of it: inserted at the
    // front, so the list now holds two equal reactions.
    Reaction xTer = R("1.1.1.1", "b-+-a", "C");
    // xTer ties with y on the keys but its names differ, so the walk stops in front of y and
    // inserts there; xTer's names are stored unsorted.
    EXPECT_TRUE(insertReaction(liste, xTer));
    EXPECT_EQ(decrire(liste), (V{"1.1.1.1:b,a>C", "1.1.1.1:A,D>C", "1.1.1.1:A,B>C"}));
}

// The list holds a copy of the reaction as passed, and a later comparison may sort that stored
// copy, since the stored element is the left operand.
TEST(InsertReaction, SortsTheStoredReactionOnlyWhenTheFourKeysMatchAndStoresACopyAsItIs)
{
    {
        std::vector<Reaction> liste;
        Reaction stockee = R("1.1.1.1", "B-+-A", "D-+-C");
        EXPECT_TRUE(insertReaction(liste, stockee));
        // The copy keeps the order of the reaction at insertion time.
        EXPECT_EQ(liste[0].substrats, (V{"B", "A"}));
        Reaction nouvelle = R("1.1.1.1", "Y-+-X", "C-+-D");
        EXPECT_TRUE(insertReaction(liste, nouvelle));
        ASSERT_EQ(liste.size(), 2u);
        // The stored reaction's substrates were sorted and found different from X, Y, so its
        // products stay D, C; the new reaction's copy keeps Y, X.
        EXPECT_EQ(decrire(liste), (V{"1.1.1.1:Y,X>C,D", "1.1.1.1:A,B>D,C"}));
        // Both caller reactions stay as they were: the list holds copies, and the new one was on
        // the right side of the comparison.
        EXPECT_EQ(nouvelle.substrats, (V{"Y", "X"}));
        EXPECT_EQ(stockee.substrats, (V{"B", "A"}));
    }
    {
        // A repeat: both lists of the stored one get sorted, the refused one is untouched.
        std::vector<Reaction> liste;
        Reaction stockee = R("1.1.1.1", "B-+-A", "D-+-C");
        insertReaction(liste, stockee);
        Reaction repetee = R("1.1.1.1", "B-+-A", "D-+-C");
        // Refused; the stored one got both lists sorted while the refused one keeps B, A and D, C.
        EXPECT_FALSE(insertReaction(liste, repetee));
        EXPECT_EQ(decrire(liste), (V{"1.1.1.1:A,B>C,D"}));
        EXPECT_EQ(decrire(repetee), "1.1.1.1:B,A>D,C");
    }
    {
        std::vector<Reaction> liste;
        Reaction stockee = R("1.1.1.2", "B-+-A", "D-+-C");
        insertReaction(liste, stockee);
        Reaction nouvelle = R("1.1.1.1", "B-+-A", "D-+-C");
        // The EC number decides, so the stored reaction is never sorted.
        EXPECT_TRUE(insertReaction(liste, nouvelle));
        EXPECT_EQ(decrire(liste), (V{"1.1.1.1:B,A>D,C", "1.1.1.2:B,A>D,C"}));
    }
}

// Every field must survive the copy: the coefficient from "2|A", the reversible flag from "r", Km
// "1;?" expected as {1, 100000}, pH "6-8" expected as 7, both inhibitor lists, and the linked
// reaction as the same address.
TEST(InsertReaction, ValueCopyKeepsEveryField)
{
    std::vector<Reaction> liste;
    Reaction cible = R("9.9.9.9", "A", "B");
    Reaction r = lue("1.1.1.1\tenzyme\tc\t2|A\tB\tr\t1;?\t3\t6-8");
    r.inhibiteursS = {I("s")};
    r.inhibiteursNS = {I("ns")};
    r.reactionsLiees = {&cible};
    ASSERT_TRUE(insertReaction(liste, r));
    const Reaction& c = liste[0];
    EXPECT_EQ(c.nomEnzyme, "enzyme");
    EXPECT_EQ(c.coefSubstrats, (std::vector<int>{2}));
    EXPECT_TRUE(c.reversible);
    EXPECT_EQ(c.km, (std::vector<float>{1.0f, 100000.0f}));
    EXPECT_EQ(c.ph, (std::vector<float>{7.0f}));
    EXPECT_EQ(noms(c.inhibiteursS), (V{"s"}));
    EXPECT_EQ(noms(c.inhibiteursNS), (V{"ns"}));
    EXPECT_EQ(c.reactionsLiees, (std::vector<Reaction*>{&cible}));
}

// The pointer overload orders addresses by the reactions they point to, with the same rules as the
// value overload.
TEST(InsertReaction, AddressesFollowTheSameOrderAndAnAddressEntersOnce)
{
    Reaction r2 = R("1.1.1.2", "A", "B"), r10 = R("1.1.1.10", "A", "B");
    Reaction x = R("1.1.1.1", "A-+-B", "C"), y = R("1.1.1.1", "A-+-D", "C");
    Reaction xEgale = R("1.1.1.1", "B-+-A", "C");
    std::vector<Reaction*> liste;
    EXPECT_TRUE(insertReaction(liste, r2));
    EXPECT_TRUE(insertReaction(liste, r10));
    EXPECT_TRUE(insertReaction(liste, x));
    EXPECT_TRUE(insertReaction(liste, y));
    EXPECT_EQ(liste, (std::vector<Reaction*>{&y, &x, &r10, &r2}));

    // The same address again: true, and the list does not grow.
    EXPECT_TRUE(insertReaction(liste, r10));
    EXPECT_TRUE(insertReaction(liste, x));
    EXPECT_EQ(liste.size(), 4u);

    // Another reaction equal to Y, the first of its run: refused.
    Reaction yEgale = R("1.1.1.1", "D-+-A", "C");
    // yEgale differs from y only in order and letter case and meets y first in the walk, so it is
    // refused.
    EXPECT_FALSE(insertReaction(liste, yEgale));
    // One equal to X is inserted in front of Y.
    EXPECT_TRUE(insertReaction(liste, xEgale));
    EXPECT_EQ(liste, (std::vector<Reaction*>{&xEgale, &y, &x, &r10, &r2}));
}

// The list overload returns how many addresses went in and leaves the source as it was. Trace: c
// goes in; a is already there; b goes in; bEgale equals b ignoring case and is refused; the second
// c is a repeated address. Total 2.
TEST(InsertReaction, ListOfAddressesCountsOnlyActualInsertions)
{
    Reaction a = R("1.1.1.1", "A", "B"), b = R("1.1.1.2", "A", "B"), c = R("1.1.1.3", "A", "B");
    Reaction bEgale = R("1.1.1.2", "a", "b");
    std::vector<Reaction*> liste{&a};
    std::vector<Reaction*> source{&c, &a, &b, &bEgale, &c};
    const std::vector<Reaction*> sourceAvant = source;
    EXPECT_EQ(insertReaction(liste, source), 2);
    EXPECT_EQ(liste, (std::vector<Reaction*>{&a, &b, &c}));
    EXPECT_EQ(source, sourceAvant);
    EXPECT_EQ(insertReaction(liste, source), 0);
    EXPECT_EQ(liste.size(), 3u);

    std::vector<Reaction*> vide;
    std::vector<Reaction*> deux{&b, &a};
    // Into an empty list: both go in, ordered a, b; an empty source adds 0.
    EXPECT_EQ(insertReaction(vide, deux), 2);
    EXPECT_EQ(vide, (std::vector<Reaction*>{&a, &b}));
    std::vector<Reaction*> rien;
    EXPECT_EQ(insertReaction(vide, rien), 0);
}

TEST(EstInhibee, SplitsTheRecordsOfTheEcNumberByExactQualifier)
{
    const std::vector<Inhibiteur> inhibiteurs{
        I("a", "1.1.1.1", "c"),  I("b", "1.1.1.1", "C"), I("c", "1.1.1.10", "c"), I("d", "1.1.1.1", "c"),
        I("a", "1.1.1.1", "c", "5"), I("e", "1.1.1.1", ""),
    };
    std::vector<Inhibiteur> meme{I("deja")};
    std::vector<Inhibiteur> autre;
    estInhibee("1.1.1.1", "c", inhibiteurs, meme, autre);
    EXPECT_EQ(noms(meme), (V{"deja", "a", "d", "a"}));
    EXPECT_EQ(meme[3].ki, 5.0);
    EXPECT_EQ(noms(autre), (V{"b", "e"}));

    std::vector<Inhibiteur> meme2, autre2;
    estInhibee("1.1.1", "c", inhibiteurs, meme2, autre2);
    EXPECT_TRUE(meme2.empty());
    EXPECT_TRUE(autre2.empty());
}

// ajoutMetabolite merges records whose names match exactly, so "atp" and "ATP " stay apart; new
// names are appended in order of first arrival, and a repeated address is held once by the set.
TEST(AjoutMetabolite, MergesByExactNameInOrderOfFirstArrival)
{
    Reaction r1 = R("1.1.1.1", "A", "B"), r2 = R("1.1.1.2", "A", "B");
    std::vector<Metabolite> v;
    ajoutMetabolite(v, Metabolite{Nom("ATP"), {&r1}});
    ajoutMetabolite(v, Metabolite{Nom("atp"), {&r1}});
    ajoutMetabolite(v, Metabolite{Nom("ADP"), {&r2}});
    ajoutMetabolite(v, Metabolite{Nom("ATP"), {&r2}});
    ajoutMetabolite(v, Metabolite{Nom("ATP"), {&r1}});
    ajoutMetabolite(v, Metabolite{Nom("ATP "), {&r1}});
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].nom, "ATP");
    EXPECT_EQ(v[0].reactionsImpliquees, (std::set<Reaction*>{&r1, &r2}));
    EXPECT_EQ(v[1].nom, "atp");
    EXPECT_EQ(v[1].reactionsImpliquees, (std::set<Reaction*>{&r1}));
    EXPECT_EQ(v[2].nom, "ADP");
    EXPECT_EQ(v[3].nom, "ATP ");

    // A record with several addresses joins them all at once.
    std::vector<Metabolite> w{Metabolite{Nom("X"), {&r1}}};
    ajoutMetabolite(w, Metabolite{Nom("X"), {&r1, &r2}});
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].reactionsImpliquees.size(), 2u);
}
