/*
 * Tests Requete::decompression, which reads the reactions or inhibitions file, plain or gzip, into
 * fluxReactions or fluxInhibitions, with line ends normalised to "\n", blank lines dropped and the
 * source line number of each kept line recorded. A reactions file whose first non-blank line is
 * exactly the BKMS header is converted to the program's columns, and its malformed lines are
 * reported on stderr. DecompressionTest writes each input under a per-process temporary name,
 * removes it at teardown and captures stderr. fin catches the FinExecution that an unreadable file
 * raises and returns its status.
 */
#include "query/FinExecution.h"
#include "query/Requete.h"

#include "fichiers_temporaires.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using std::string;
using V = std::vector<string>;
using Lignes = std::vector<int>;

namespace {

const string ENTETE = enteteBKMS;

void ecrire(const string& chemin, const string& contenu)
{
    // The temporary stream is flushed and closed at the end of the statement, before the file is
    // read.
    std::ofstream(chemin, std::ios::binary) << contenu;
}

void ecrireGz(const string& chemin, const string& contenu)
{
    gzFile f = gzopen(chemin.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!contenu.empty()) {
        ASSERT_EQ(gzwrite(f, contenu.data(), static_cast<unsigned>(contenu.size())), static_cast<int>(contenu.size()));
    }
    ASSERT_EQ(gzclose(f), Z_OK);
}

string lire(const string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

// The bytes of contenu compressed with gzip.
string gzip(const string& contenu)
{
    // Round trip through a temporary file so the bytes are zlib's own gzip stream; the file is
    // removed right after.
    const string chemin = cheminTemporaire("dec_tampon.gz");
    ecrireGz(chemin, contenu);
    string octets = lire(chemin);
    std::remove(chemin.c_str());
    return octets;
}

class DecompressionTest : public ::testing::Test {
protected:
    // Every path handed out by chemin, removed in TearDown whether the test passed or not.
    std::vector<string> fichiers;

    void TearDown() override
    {
        for (const string& f : fichiers)
            std::remove(f.c_str());
    }

    string chemin(const string& nom)
    {
        fichiers.push_back(cheminTemporaire("dec_" + nom));
        return fichiers.back();
    }

    // Loads contenu, written plain or gzip, as the file of the given type;
    // returns the query and what the loading wrote on stderr.
    std::pair<std::unique_ptr<Requete>, string> charger(const string& contenu, const string& type = "reactions",
                                                        bool compresse = false)
    {
        const string f = chemin(compresse ? "charge.gz" : "charge.tsv");
        if (compresse)
            ecrireGz(f, contenu);
        else
            ecrire(f, contenu);
        auto q = std::make_unique<Requete>();
        (type == "reactions" ? q->fichierReactions : q->fichierInhibitions) = f;
        // Capture starts before the load so its format errors are collected and returned with the
        // query.
        testing::internal::CaptureStderr();
        q->decompression(type);
        return {std::move(q), testing::internal::GetCapturedStderr()};
    }

    // Runs the loading of the file at f, which must end the run; returns its
    // status and what it wrote on stderr.
    static std::pair<int, string> fin(const string& f, const string& type)
    {
        Requete q;
        // Both members get f so either type reads it; statut stays -1 when no FinExecution is
        // thrown, which fails the check against 1.
        q.fichierReactions = q.fichierInhibitions = f;
        testing::internal::CaptureStderr();
        int statut = -1;
        try {
            q.decompression(type);
        } catch (const FinExecution& e) {
            statut = e.statut;
        }
        return {statut, testing::internal::GetCapturedStderr()};
    }
};

TEST_F(DecompressionTest, PlainAndGzipFilesGiveTheSameLines)
{
    const struct {
        string contenu;
        string texte;
        Lignes lignes;
    } cas[] = {
        {"", "", {}},
        {"\n\n\r\n\r", "", {}},
        {"a", "a\n", {1}},
        {"a\nb\n", "a\nb\n", {1, 2}},
        {"\na\r\n\r\nb\r\r\n\nc", "a\nb\nc\n", {2, 4, 7}},
        {"\ra\r\n", "a\n", {2}},
        {"a\rb\n\r\n\n", "a\nb\n", {1, 2}},
        // A lone carriage return ends a line, as classic Mac files have it.
        {"7\r\r\n8", "7\n8\n", {1, 3}},
        {"a\r\rb\r", "a\nb\n", {1, 3}},
        {"x\t\ty\t\n \n", "x\t\ty\t\n \n", {1, 2}},
        {ENTETE + "\n1\t1.1.1.1\tn\tA = B\n", ENTETE + "\n1\t1.1.1.1\tn\tA = B\n", {1, 2}}, // not converted
    };
    for (const auto& c : cas) {
        for (const string type : {"reactions", "inhibitions", "Reactions", ""}) {
            for (bool gz : {false, true}) {
                const bool reactions = type == "reactions";
                // The header turns a reactions load into a conversion, tested below; loaded as
                // inhibitions it passes through unchanged and formatBKMS stays false.
                if (c.contenu.rfind(ENTETE, 0) == 0 && reactions)
                    continue; // a BKMS-react export, see below
                auto [q, erreur] = charger(c.contenu, type, gz);
                const string quoi = "'" + c.contenu + "' as " + type + (gz ? ", gzip" : "");
                EXPECT_EQ((reactions ? q->fluxReactions : q->fluxInhibitions).str(), c.texte) << quoi;
                EXPECT_EQ(reactions ? q->lignesReactions : q->lignesInhibitions, c.lignes) << quoi;
                EXPECT_EQ((reactions ? q->fluxInhibitions : q->fluxReactions).str(), "") << quoi;
                EXPECT_TRUE((reactions ? q->lignesInhibitions : q->lignesReactions).empty()) << quoi;
                EXPECT_FALSE(q->formatBKMS) << quoi;
                EXPECT_EQ(erreur, "") << quoi;
            }
        }
    }
}

TEST_F(DecompressionTest, LongFileIsReadWhole)
{
    // Longer than one read block, with lines across the block boundaries.
    string contenu;
    Lignes lignes;
    // 150000 numbered lines where each 1000th is a blank "\r\n" that must be dropped, so the
    // expected line numbers skip every multiple of 1000.
    for (int n = 1; n <= 150000; ++n) {
        if (n % 1000 == 0) {
            contenu += "\r\n";
            continue;
        }
        contenu += "1.1.1." + std::to_string(n) + "\tenzyme\r\n";
        lignes.push_back(n);
    }
    string texte;
    for (int n : lignes)
        texte += "1.1.1." + std::to_string(n) + "\tenzyme\n";
    ASSERT_GT(contenu.size(), 2000000u);
    for (bool gz : {false, true}) {
        auto [q, erreur] = charger(contenu, "reactions", gz);
        // A plain == check keeps a failure from printing two strings of over two megabytes.
        EXPECT_TRUE(q->fluxReactions.str() == texte) << (gz ? "gzip" : "plain");
        EXPECT_EQ(q->lignesReactions, lignes) << (gz ? "gzip" : "plain");
        EXPECT_EQ(erreur, "");
    }
}

// Appends one column: terms joined by "-+-", then a tab. Leading digits followed by a blank become
// "digits|rest", with that run of blanks dropped: "3   y z " gives "3|y z ", and "4 " gives "4|".
// Only the first number is split ("2 3 A"), and "12a b", "2.5 A", "2\tA", "12" and "2NADH" stay as
// they are.
TEST_F(DecompressionTest, BkmsTermsAreWrittenAsCoefficientAndName)
{
    const struct {
        V termes;
        string colonne;
    } cas[] = {
        {{}, "\t"},
        {{""}, "\t"},
        {{"", ""}, "-+-\t"},
        {{"10 NADH"}, "10|NADH\t"},
        {{"2 ATP", "H2O"}, "2|ATP-+-H2O\t"},
        {{"NADH", "2NADH", " x", "12", " 2 x"}, "NADH-+-2NADH-+- x-+-12-+- 2 x\t"},
        {{"3   y z "}, "3|y z \t"},
        {{"4 "}, "4|\t"},
        {{"4   "}, "4|\t"},
        {{"0 A"}, "0|A\t"},
        {{"2 3 A"}, "2|3 A\t"},
        {{"12a b"}, "12a b\t"},
        {{"2.5 A"}, "2.5 A\t"},
        {{"2\tA"}, "2\tA\t"}, // only a blank separates the coefficient
    };
    for (const auto& c : cas) {
        Requete q;
        std::stringstream out;
        out << "before\t";
        q.traitement_substrats_produits_BKMS(c.termes, &out);
        EXPECT_EQ(out.str(), "before\t" + c.colonne) << c.colonne;
    }
}

TEST_F(DecompressionTest, BkmsExportIsConvertedAndItsFormatErrorsReported)
{
    const string export_ = "\n" + ENTETE + "\r\n"
        "\n"
        "1\t1.1.1.1\talcohol dehydrogenase\t2 ATP + H2O = 2 ADP + phosphate\tR1\tR2\r\n"
        "2\t2.2.2.2\tkinase\tA + B <=> C\t\n"
        "3\t3.3.3.3\tbad\tA = B = C\tx\n"
        "\r\n"
        "4\t4.4.4.4\tthree\tA <=> B <=> C\tx\r\n"
        "5\t5.5.5.5\tshort\n"
        "6\t6.6.6.6\tempty side\t = 10 NADH + 2NADH + 12\tx\n"
        "7\t7.7.7.7\tno sides\tA\tx\n"
        "9\t9.9.9.9\tmac\tA = B\r"
        "8\t\t\t1 x + 3  y =  z";
    for (bool gz : {false, true}) {
        auto [q, erreur] = charger(export_, "reactions", gz);
        EXPECT_TRUE(q->formatBKMS);
        EXPECT_EQ(q->fluxReactions.str(),
                  "1.1.1.1\talcohol dehydrogenase\tNA\t2|ATP-+-H2O\t2|ADP-+-phosphate\t?\t?;?\t?;?\t?\n"
                  "2.2.2.2\tkinase\tNA\tA-+-B \t C\t?\t?;?\t?;?\t?\n"
                  "4.4.4.4\tthree\tNA\tA \t B \t?\t?\t?\t?\n"
                  "6.6.6.6\tempty side\tNA\t\t10|NADH-+-2NADH-+-12\t?\t?\t?\t?\n"
                  "9.9.9.9\tmac\tNA\tA\tB\t?\t?\t?\t?\n"
                  "\t\tNA\t1|x-+-3|y\t z\t?\t?;?\t?;?\t?\n");
        // The header is line 2 and counts as reaction 1 of the export.
        EXPECT_EQ(q->lignesReactions, (Lignes{4, 5, 8, 10, 12, 13}));
        // Each error repeats the raw line, "\r\n" included, then the reaction count, in which the
        // header is reaction 1: record 3 is "reaction 4".
        EXPECT_EQ(erreur,
                  "3\t3.3.3.3\tbad\tA = B = C\tx\n Format error for line reaction 4\n"
                  "4\t4.4.4.4\tthree\tA <=> B <=> C\tx\r\n Format error for line reaction 5\n"
                  "5\t5.5.5.5\tshort\n Format error for line reaction 6\n"
                  "7\t7.7.7.7\tno sides\tA\tx\n Format error for line reaction 8\n");
        EXPECT_EQ(q->fluxInhibitions.str(), "");
    }
}

TEST_F(DecompressionTest, OnlyTheExactHeaderOnTheFirstLineMarksAnExport)
{
    // Each variant below differs from the 339-byte header in a single way, so only an exact match
    // sets formatBKMS.
    ASSERT_EQ(ENTETE.size(), 339u);
    const string ligne = "1\t1.1.1.1\tn\tA = B\n";
    const string converti = "1.1.1.1\tn\tNA\tA\tB\t?\t?\t?\t?\n";
    string unBlancEnMoins = ENTETE;
    unBlancEnMoins.erase(unBlancEnMoins.find("   "), 1);
    // Turns each run of blanks in the header into one tab.
    string tabulations;
    for (char c : ENTETE)
        if (c != ' ')
            tabulations += c;
        else if (tabulations.back() != '\t')
            tabulations += '\t';
    const struct {
        string contenu;
        bool bkms;
        string texte;
    } cas[] = {
        {ENTETE, true, ""},
        {ENTETE + "\r\n" + ligne, true, converti},
        {"\r\n\n" + ENTETE + "\n" + ligne, true, converti},
        {unBlancEnMoins + "\n" + ligne, false, unBlancEnMoins + "\n" + ligne},
        {tabulations + "\n" + ligne, false, tabulations + "\n" + ligne},
        {ENTETE + " \n" + ligne, false, ENTETE + " \n" + ligne},
        {ENTETE + "\r\r\n" + ligne, true, converti},
        {ENTETE + "\r" + ligne, true, converti},
        {" " + ENTETE + "\n" + ligne, false, " " + ENTETE + "\n" + ligne},
        {ENTETE.substr(0, 338) + "\n" + ligne, false, ENTETE.substr(0, 338) + "\n" + ligne},
        {ligne + ENTETE + "\n", false, ligne + ENTETE + "\n"},
    };
    // A rejected header is not an error: the text passes through as ordinary lines, header
    // included, with nothing on stderr.
    for (const auto& c : cas) {
        auto [q, erreur] = charger(c.contenu);
        EXPECT_EQ(q->formatBKMS, c.bkms) << c.contenu;
        EXPECT_EQ(q->fluxReactions.str(), c.texte) << c.contenu;
        EXPECT_EQ(erreur, "");
    }
}

// Only the reactions load sets formatBKMS; an inhibitions file, empty or starting with the header,
// leaves the flag as it was and its text is kept as written.
TEST_F(DecompressionTest, InhibitionsFileLeavesTheExportFlagAsTheReactionsFileLeftIt)
{
    const string export_ = ENTETE + "\n1\t1.1.1.1\tn\tA = B\n";
    const string plat = "1.1.1.1\tn\tc\tA\tB\t?\t?\t?\t?\n";
    const string inhibition = "1.1.1.1\tc\tX\t?\t?\n";
    const struct {
        string reactions;
        string inhibitions;
        bool bkms;
    } cas[] = {
        {export_, inhibition, true},
        {export_, "", true},
        {export_, ENTETE + "\n", true},
        {plat, ENTETE + "\n" + inhibition, false},
        {plat, inhibition, false},
    };
    for (const auto& c : cas) {
        Requete q;
        q.fichierReactions = chemin("drapeau_r.tsv");
        q.fichierInhibitions = chemin("drapeau_i.tsv");
        ecrire(q.fichierReactions, c.reactions);
        ecrire(q.fichierInhibitions, c.inhibitions);
        q.decompression("reactions");
        q.decompression("inhibitions");
        EXPECT_EQ(q.formatBKMS, c.bkms) << c.reactions << " / " << c.inhibitions;
        EXPECT_EQ(q.fluxInhibitions.str(), c.inhibitions) << c.reactions << " / " << c.inhibitions;
    }
}

// commandeValide opens the files; the later loads must read those opened files, not whatever the
// paths hold by then.
TEST_F(DecompressionTest, LoadingReadsTheFileThatTheCheckOpened)
{
    // Each file is opened once: what stands at the path afterwards, or that
    // nothing does any more, changes nothing.
    for (bool gz : {false, true}) {
        Requete q;
        q.entrees = {"a"};
        q.fichierSortie = "NULL";
        q.fichierReactions = chemin(gz ? "une_fois_r.gz" : "une_fois_r.tsv");
        q.fichierInhibitions = chemin("une_fois_i.tsv");
        q.inhibitionsDemandees = true;
        if (gz)
            ecrireGz(q.fichierReactions, "1.1.1.1\tn\tc\tA\tB\t?\t?\t?\t?\n");
        else
            ecrire(q.fichierReactions, "1.1.1.1\tn\tc\tA\tB\t?\t?\t?\t?\n");
        ecrire(q.fichierInhibitions, "1.1.1.1\tc\tX\t?\t?\n");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(q.commandeValide());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const string remplacant = chemin("une_fois_remplacant.tsv");
        ecrire(remplacant, "replaced\n");
        // rename puts a new file at the path, while the file already opened stays readable through
        // its handle.
        ASSERT_EQ(std::rename(remplacant.c_str(), q.fichierReactions.c_str()), 0);
        std::remove(q.fichierInhibitions.c_str());
        q.decompression("reactions");
        q.decompression("inhibitions");
        EXPECT_EQ(q.fluxReactions.str(), "1.1.1.1\tn\tc\tA\tB\t?\t?\t?\t?\n") << gz;
        EXPECT_EQ(q.fluxInhibitions.str(), "1.1.1.1\tc\tX\t?\t?\n") << gz;
    }
}

// Gzip faults: half a stream, the last four trailer bytes cut, a flipped byte in the stored CRC
// (first of the eight trailer bytes), and overwritten data bytes. NUL cases add ": it contains a
// NUL byte" to the message, including one far into a 1.5 MB file and one inside a gzip stream.
// Every case must end the run with status 1.
TEST_F(DecompressionTest, UnreadableFileEndsTheRun)
{
    const string texte(3000, 'x');
    const string gz = gzip("1.1.1.1\tenzyme\tc\tA\tB\t?\t?\t?\t7\n" + texte);
    string crcFaux = gz;
    crcFaux[crcFaux.size() - 8] ^= 0x55;
    string donneesFausses = gz;
    for (size_t k = 12; k < 40; ++k)
        donneesFausses[k] = '\xff';

    string nulLoin(1500000, 'a');
    nulLoin[1400000] = '\0';

    const struct {
        string nom;
        string contenu;
        bool nul;
    } cas[] = {
        {"coupe.gz", gz.substr(0, gz.size() / 2), false},
        {"sans_fin.gz", gz.substr(0, gz.size() - 4), false},
        {"crc.gz", crcFaux, false},
        {"corrompu.gz", donneesFausses, false},
        {"nul.tsv", string("1.1.1.1\tA\0B\tc\n", 15), true},
        {"nul_seul.tsv", string("a\n\0\nb\n", 6), true},
        {"nul_loin.tsv", nulLoin, true},
        {"nul.gz", gzip(string("a\nb\0c\n", 6)), true},
    };
    for (const auto& c : cas) {
        const string f = chemin(c.nom);
        ecrire(f, c.contenu);
        for (const string type : {"reactions", "inhibitions"}) {
            auto [statut, erreur] = fin(f, type);
            EXPECT_EQ(statut, 1) << c.nom << " as " << type;
            EXPECT_EQ(erreur, "/!\\ Unable to read the file " + f + (c.nul ? ": it contains a NUL byte" : "") + "\n")
                << c.nom << " as " << type;
        }
    }

    // One path whose parent directory does not exist and one that is a directory; both give the
    // message without a suffix.
    const string absent = cheminTemporaire("dec_absent/none.tsv");
    const string dossier = testing::TempDir();
    for (const string& f : {absent, dossier}) {
        auto [statut, erreur] = fin(f, "reactions");
        EXPECT_EQ(statut, 1) << f;
        EXPECT_EQ(erreur, "/!\\ Unable to read the file " + f + "\n");
    }
}

} // namespace
