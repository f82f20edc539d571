/*
 * Unit tests for the command-line query: how option lists fill a Requete, how interval values are
 * parsed and applied, which checks commandeValide reports, and how the help text is built, printed
 * and fails. Errors that end a run are checked through fin, whose status and error text results
 * are compared here, or by catching FinExecution directly. Several tests set global flags such as
 * Requete::_verbose and use_ec_number, so the fixture calls remettreInterrupteurs on both sides of
 * every test. The last help test runs the whole program in a forked child so that its standard
 * output can be a full or closed file.
 */
#include "query/FinExecution.h"
#include "query/Requete.h"
#include "cli/quorvane.h"

#include "fichiers_temporaires.h"

#include "aide_tests.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <initializer_list>
#include <string>
#include <vector>

using std::string;
using V = std::vector<string>;

namespace {

// Argument vector built from literals, with "quorvane" as the program path.
struct Arguments {
    // Owns the argument strings; pointeurs holds pointers into their buffers, in the same order,
    // as argv is laid out.
    std::vector<string> textes;
    std::vector<char*> pointeurs;
    Arguments(std::initializer_list<const char*> args)
    {
        // The program path takes index 0, so the given options start at argv[1] as they would on a
        // real command line.
        textes.emplace_back("quorvane");
        for (const char* a : args)
            textes.emplace_back(a);
        // Pointers are taken only after every string is in place, because a later emplace_back
        // could reallocate textes and move the strings, leaving earlier data() pointers dangling.
        for (string& t : textes)
            pointeurs.push_back(t.data());
    }
    int argc() const { return static_cast<int>(pointeurs.size()); }
    char** argv() { return pointeurs.data(); }
};

class RequeteTest : public ::testing::Test {
protected:
    // Called before and after each test, since the tests below change global flags such as
    // Requete::_verbose, use_ec_number and Requete::_chrono.
    void SetUp() override { remettreInterrupteurs(); }
    void TearDown() override { remettreInterrupteurs(); }
};

TEST_F(RequeteTest, StartsWithItsDefaults)
{
    Requete r;
    EXPECT_TRUE(r.entrees.empty());
    EXPECT_EQ(r.profondeur, 2);
    EXPECT_FALSE(r.sortiesDefinies || r.distancesInferieures || r.formatBKMS || r.formatMto
                 || r.inhibitionsDemandees);
    // Each of the five kinetic constants starts at the sentinel pair -99999 to 99999, which
    // intervalleActif treats as no filter.
    for (CINETIQUE c : {KM, KCAT, PH, KI, IC50}) {
        EXPECT_EQ(r.intervalle(c), (Intervalle{-99999.0f, 99999.0f}));
        EXPECT_FALSE(intervalleActif(r.intervalle(c)));
    }
    EXPECT_STREQ(NOMS_CINETIQUES[KCAT], "Kcat");
    EXPECT_STREQ(NOMS_CINETIQUES[IC50], "IC50");
}

TEST_F(RequeteTest, OptionWalkFillsTheQuery)
{
    Requete r;
    // Worked trace: "A;b" is split at ';' and lowercased to a, b, and the second -in appends c;
    // -out X gives x; the second -br replaces r1; -bi both sets the file and turns inhibitions on;
    // "5:" and ":8" each set one bound; "-99999:99999" equals the defaults and stays inactive; a
    // bare "0.5" sets only the lower Kcat bound.
    Arguments a{"-in", "A;b", "-in", "c", "-out", "X", "-d", "3", "--smaller-distance", "-br", "r1", "-br", "r2",
                "-bi", "i", "-o", "-v", "-l", "list.tsv", "-mto", "-wmt", "-chrono", "-ec", "-stat", "-km",
                "5:", "-ph", ":8", "-ki", "1:2", "-ic50", "-99999:99999", "-kcat", "0.5"};
    lectureOptions(r, a.argc(), a.argv());
    EXPECT_EQ(r.entrees, (V{"a", "b", "c"}));
    EXPECT_EQ(r.sorties, (V{"x"}));
    EXPECT_EQ(r.profondeur, 3);
    EXPECT_TRUE(r.distancesInferieures);
    EXPECT_EQ(r.fichierReactions, "r2");
    EXPECT_EQ(r.fichierInhibitions, "i");
    EXPECT_TRUE(r.inhibitionsDemandees);
    EXPECT_EQ(r.fichierSortie, "-v"); // a value that looks like an option is still the value
    EXPECT_FALSE(Requete::_verbose);
    EXPECT_EQ(r.fichierListe, "list.tsv");
    EXPECT_TRUE(r.formatMto && Requete::_wrong_modifier_tag && Requete::_chrono && use_ec_number
                && Requete::_stat32);
    EXPECT_EQ(r.intervalleKm, (Intervalle{5.0f, 99999.0f}));
    EXPECT_TRUE(intervalleActif(r.intervalleKm));
    EXPECT_EQ(r.intervallePH, (Intervalle{-99999.0f, 8.0f}));
    EXPECT_EQ(r.intervalleKi, (Intervalle{1.0f, 2.0f}));
    EXPECT_FALSE(intervalleActif(r.intervalleIC50));
    EXPECT_EQ(r.intervalleKcat, (Intervalle{0.5f, 99999.0f}));
}

TEST_F(RequeteTest, OptionWalkStopsAtTheFirstBadArgument)
{
    // Each case must end the run with status 1 and exactly one message. Option names match
    // case-sensitively, a word without a leading dash is unknown, an option given last lacks its
    // value, and distances 0, 5, 12 and the empty text are refused, while 2, 3 and 4 pass
    // elsewhere in this file. The last case stops at "x" and never reaches the unknown -K after
    // it.
    const struct {
        std::initializer_list<const char*> args;
        string message;
    } cas[] = {
        {{"-in", "a", "-K"}, "error: Parameter: -K does not exist\nTo display help, use the -h parameter\n"},
        {{"-D", "2"}, "error: Parameter: -D does not exist\nTo display help, use the -h parameter\n"},
        {{"-KM", "1:2"}, "error: Parameter: -KM does not exist\nTo display help, use the -h parameter\n"},
        {{"in"}, "error: Parameter: in does not exist\nTo display help, use the -h parameter\n"},
        {{""}, "error: Parameter:  does not exist\nTo display help, use the -h parameter\n"},
        {{"-in"}, "- missing value for -in\n"},
        {{"-o", "x", "-kcat"}, "- missing value for -kcat\n"},
        {{"-d", "0"}, "Invalid distance value: 0\n"},
        {{"-d", "5"}, "Invalid distance value: 5\n"},
        {{"-d", "12"}, "Invalid distance value: 12\n"},
        {{"-d", ""}, "Invalid distance value: \n"},
        {{"-d", "2", "-d", "x", "-K"}, "Invalid distance value: x\n"},
    };
    for (const auto& c : cas) {
        // A fresh Requete per case keeps values set by one case out of the next.
        Requete r;
        Arguments a(c.args);
        auto [statut, erreur] = fin([&] { lectureOptions(r, a.argc(), a.argv()); });
        EXPECT_EQ(statut, 1) << c.message;
        EXPECT_EQ(erreur, c.message);
    }
}

TEST_F(RequeteTest, IntervalValues)
{
    // A bare number sets only the lower bound and leaves the upper at 99999. "5:1" is accepted
    // here; the min-greater-than-max check belongs to commandeValide. Rejected below: empty or
    // colon-only text, non-numbers, three parts, a leading space, 1e39, which is beyond float
    // range, and 1e-50, which underflows, in either bound.
    const struct {
        string valeur;
        Intervalle attendu;
    } bons[] = {
        {"5", {5.0f, 99999.0f}},   {"5:", {5.0f, 99999.0f}},     {":7", {-99999.0f, 7.0f}},
        {"1:2", {1.0f, 2.0f}},     {"5:1", {5.0f, 1.0f}},        {"-1e2:.5", {-100.0f, 0.5f}},
        {"7:7", {7.0f, 7.0f}},
    };
    for (const auto& c : bons) {
        Requete r;
        r.intervalleConstante(PH, c.valeur);
        EXPECT_EQ(r.intervallePH, c.attendu) << c.valeur;
    }
    for (const char* mauvais : {"", ":", "::", "a:7", "5:a", "1:2:3", "1e39", " 5", "1e-50", ":1e-50"}) {
        Requete r;
        auto [statut, erreur] = fin([&] { r.intervalleConstante(KCAT, mauvais); });
        EXPECT_EQ(statut, 1) << mauvais;
        EXPECT_EQ(erreur, string("/!\\ Invalid value for Kcat '") + mauvais + "\n");
    }
}

TEST_F(RequeteTest, RepeatedIntervalOptionsUpdateOnlyTheGivenBounds)
{
    Requete r;
    r.intervalleConstante(KM, "1:5");
    // The second call gives only an upper bound, so the lower 1 from "1:5" is kept, giving 1 to 9.
    // Writing both sentinels back makes the interval inactive again, so activity is decided by the
    // values, not by whether the option was seen.
    r.intervalleConstante(KM, ":9");
    EXPECT_EQ(r.intervalleKm, (Intervalle{1.0f, 9.0f}));
    r.intervalleConstante(KM, "-99999:99999");
    EXPECT_FALSE(intervalleActif(r.intervalleKm));
}

TEST_F(RequeteTest, IntervalRule)
{
    // With exactly the default pair nothing is excluded, even 100000 beyond the upper sentinel;
    // once either bound differs, both bounds apply, and they are inclusive, as 1 and 5 show.
    EXPECT_FALSE(horsIntervalle({-99999.0f, 99999.0f}, 100000.0f));
    EXPECT_TRUE(horsIntervalle({-100000.0f, 99999.0f}, 100000.0f)); // wider than the defaults is still on
    EXPECT_FALSE(horsIntervalle({1.0f, 5.0f}, 1.0f));
    EXPECT_FALSE(horsIntervalle({1.0f, 5.0f}, 5.0f));
    EXPECT_TRUE(horsIntervalle({1.0f, 5.0f}, 5.5f));
    EXPECT_TRUE(horsIntervalle({5.0f, 99999.0f}, 100000.0f));
}

TEST_F(RequeteTest, ValidationReportsEveryFailingCheckInOrder)
{
    // Every check runs and prints its line in a fixed order rather than stopping at the first
    // failure. The reactions file keeps its default, shown as an empty path in its message, and
    // distance 3 fails only because no outputs are given.
    Requete r;
    r.profondeur = 3;
    r.inhibitionsDemandees = true;
    r.fichierInhibitions = "/nonexistent/inhibitions.tsv";
    r.intervalleKm = {5, 1};
    r.intervalleKcat = {5, 1};
    r.intervallePH = {8, 7};
    r.intervalleKi = {2, 1};
    r.intervalleIC50 = {3, 2};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(r.commandeValide());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "- Missing input metabolites\n"
              "- The distance can't exceed 2 if there are no outputs to search for.\n"
              "- The enzymatic reaction file :  is not accessible\n"
              "- The enzymatic inhibition file : /nonexistent/inhibitions.tsv is not accessible\n"
              "- The output file must be defined\n"
              "- the minimum Km value cannot be greater than the maximum value\n"
              "- the minimum kcat value cannot be greater than the maximum value\n"
              "- the minimum pH value cannot be greater than the maximum value\n"
              "- the minimum Ki value cannot be greater than the maximum value\n"
              "- the minimum IC50 value cannot be greater than the maximum value\n");
    // With no outputs commandeValide leaves sortiesDefinies false; the passing case below shows it
    // set true once outputs exist.
    EXPECT_FALSE(r.sortiesDefinies);
}

TEST_F(RequeteTest, ValidationPassesAGoodQuery)
{
    const string chemin = cheminTemporaire("valide.tsv");
    std::ofstream(chemin) << "x\n";
    Requete r;
    r.entrees = {"atp"};
    r.sorties = {"adp"};
    r.profondeur = 4;
    r.fichierReactions = chemin;
    r.fichierInhibitions = "/nonexistent"; // not tested without -bi
    r.fichierSortie = "NULL";
    // Equal pH bounds are allowed, and a NaN upper Km bound raises no message, since any
    // comparison with NaN is false.
    r.intervallePH = {7, 7};
    r.intervalleKm = {1, std::numeric_limits<float>::quiet_NaN()};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(r.commandeValide());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(r.sortiesDefinies);
    std::remove(chemin.c_str());
}

TEST_F(RequeteTest, HelpTextHasItsLinesAndThreeCopiesOfThePath)
{
    const string texte = Requete::texteAide("/opt/bin/quorvane");
    // 52 line ends in all; rfind at position 0 matches only at the start, so the text must begin
    // with the path followed by a blank line.
    EXPECT_EQ(std::count(texte.begin(), texte.end(), '\n'), 52);
    EXPECT_EQ(texte.rfind("/opt/bin/quorvane\n\nThis program", 0), 0u);
    EXPECT_NE(texte.find("\n/opt/bin/quorvane -in <inputs> -out <outputs> -br <reactions file> "
                         "-bi <inhibitions file> \\\n"),
              string::npos);
    EXPECT_NE(texte.find("\n/opt/bin/quorvane -in <inputs> -br <reactions file> -bi <inhibitions file> \\\n"),
              string::npos);

    const string long_chemin(10000, 'p');
    // The path appears three times: "/opt/bin/quorvane" has 17 characters, so a 10000-character
    // path adds 3 × 9983 = 29949 characters, and no other part of the text depends on the path.
    EXPECT_EQ(Requete::texteAide(long_chemin).size(), texte.size() + 3 * (long_chemin.size() - 17));
}

TEST_F(RequeteTest, HelpEndsTheRunWithStatusZero)
{
    testing::internal::CaptureStdout();
    int statut = -1;
    try {
        // afficher_aide ends the run by throwing FinExecution, here with status 0, after writing
        // the help text and one more newline to standard output.
        Requete::afficher_aide("q");
    } catch (const FinExecution& e) {
        statut = e.statut;
    }
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Requete::texteAide("q") + "\n");
}

TEST_F(RequeteTest, HelpThatCannotBeWrittenEndsTheRunWithStatusOne)
{
    // Standard output on a full device, or closed, in a child process; its
    // standard error comes back through a pipe.
    const string plein = lienTemporaire("aide_full", "/dev/full");
    for (bool ferme : {false, true}) {
        int tube[2];
        // The child's standard error is sent into this pipe so the parent can read its message.
        ASSERT_EQ(pipe(tube), 0);
        // Flushing before fork keeps buffered output from being copied into the child and written
        // a second time.
        std::fflush(nullptr);
        const pid_t enfant = fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            close(tube[0]);
            dup2(tube[1], 2);
            if (ferme) {
                close(1);
            } else {
                const int fd = open(plein.c_str(), O_WRONLY);
                // Status 99 marks a failed redirection, so the status check below fails instead of
                // passing by chance.
                if (fd < 0 || dup2(fd, 1) != 1)
                    _exit(99);
            }
            Arguments a{"-h"};
            // executer runs the whole program on "-h", and its return value becomes the child's
            // exit status.
            _exit(executer(a.argc(), a.argv()));
        }
        // The parent closes its own write end so that read returns 0 once the child exits; left
        // open, the loop would never end.
        close(tube[1]);
        string erreur;
        char bloc[256];
        for (ssize_t lus; (lus = read(tube[0], bloc, sizeof bloc)) > 0;)
            erreur.append(bloc, static_cast<size_t>(lus));
        close(tube[0]);
        int statut = 0;
        ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 1) << ferme << ": status " << statut;
        EXPECT_EQ(erreur, "Unable to write the help text\n") << ferme;
    }
    std::remove(plein.c_str());
}

TEST_F(RequeteTest, ParameterDisplay)
{
    Requete r;
    r.entrees = {"a", "b"};
    r.fichierSortie = "out.xml";
    r.inhibitionsDemandees = true;
    r.intervalleKm = {1.5f, 3};
    testing::internal::CaptureStderr();
    r.affichage_param();
    // Each input is followed by a tab, so the empty output list prints a lone tab; the distance is
    // the default 2; the TSV file is empty; the inhibition line appears because
    // inhibitionsDemandees is set; floats print without trailing zeros, as in "1.5 3".
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The inputs:\n\ta\tb\t\nThe outputs: \n\t\nDistance:\n\t2\nSBML output file:\tout.xml\n"
              "TSV output file: \t\n\nSearch for inhibition\n\nFilters:\nKM   :\t1.5 3\nKcat :\t-99999 99999\n"
              "pH   :\t-99999 99999\nKi   :\t-99999 99999\nIC50 :\t-99999 99999\n");
}

} // namespace
