// The whole-file gzip decoder against zlib's stream reader, on generated
// files aimed at where they could part: several members, members of no
// bytes, header fields, a header checksum, cut files, bytes after the last
// member, a damaged byte, a false size recorded at the end, text that gzip
// makes hundreds of times smaller, NUL bytes in the text; and the memory
// that a sparse file starting with the magic bytes may cost.
#include "query/LectureFichier.h"

#include "fichiers_temporaires.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

// AddressSanitizer reserves terabytes of shadow memory at its start, so
// that no limit on the address space can be set under it.
#if defined(__SANITIZE_ADDRESS__)
#define ADRESSES_SURVEILLEES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADRESSES_SURVEILLEES 1
#endif
#endif

using std::string;

namespace {

// One gzip member of texte, with a file name and a header checksum when asked.
string membre(const string& texte, int niveau, bool nomFichier, bool sommeEntete)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, niveau, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header entete{};
    char nom[] = "reactions.tsv";
    if (nomFichier)
        entete.name = reinterpret_cast<Bytef*>(nom);
    entete.hcrc = sommeEntete ? 1 : 0;
    entete.os = 3;
    EXPECT_EQ(deflateSetHeader(&z, &entete), Z_OK);
    string sortie(deflateBound(&z, texte.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texte.data()));
    z.avail_in = static_cast<uInt>(texte.size());
    z.next_out = reinterpret_cast<Bytef*>(sortie.data());
    z.avail_out = static_cast<uInt>(sortie.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    sortie.resize(z.total_out);
    deflateEnd(&z);
    return sortie;
}

string texteAuHasard(std::mt19937& hasard)
{
    const char alphabet[] = "ACGT-+|;\t\n\r ?0123456789abcdefgh";
    const size_t taille = std::uniform_int_distribution<size_t>(0, 3000)(hasard);
    string texte;
    for (size_t k = 0; k < taille; ++k)
        texte += alphabet[std::uniform_int_distribution<size_t>(0, sizeof(alphabet) - 2)(hasard)];
    // Now and then a long run of one line, which gzip makes hundreds of
    // times smaller: a size recorded at the end that is true but past what
    // the readers believe, so that their room grows as the text comes.
    if (hasard() % 6 == 0)
        for (size_t k = std::uniform_int_distribution<size_t>(0, 40000)(hasard); k > 0; --k)
            texte += "1.1.1.1\tenzyme\tHomo sapiens\tA\tB\t?\t?\t?\t?\n";
    if (!texte.empty() && hasard() % 10 == 0)
        texte[hasard() % texte.size()] = '\0';
    return texte;
}

// The bytes of a generated file: plain text, or one or more gzip members,
// perhaps cut, followed by other bytes or damaged.
string fichierAuHasard(std::mt19937& hasard, string& texte)
{
    texte = texteAuHasard(hasard);
    if (hasard() % 6 == 0)
        return texte;
    string octets;
    const int membres = 1 + static_cast<int>(hasard() % 4);
    size_t debut = 0;
    for (int m = 0; m < membres; ++m) {
        const size_t fin = m + 1 == membres ? texte.size() : debut + hasard() % (texte.size() - debut + 1);
        octets += membre(texte.substr(debut, fin - debut), static_cast<int>(hasard() % 10), hasard() % 3 == 0,
                         hasard() % 8 == 0);
        debut = fin;
    }
    // The size recorded in the last four bytes, set to what a damaged or
    // crafted file may hold there: 4 GiB, nothing, a little, anything.
    const size_t fin = octets.size() - 4;
    switch (hasard() % 12) {
    case 0:
        octets.resize(hasard() % octets.size());
        break;
    case 1:
        octets += string(1 + hasard() % 20, static_cast<char>(hasard() % 256));
        break;
    case 2:
        octets += "\x1f\x8b" + string(hasard() % 30, 'x');
        break;
    case 3:
        octets += "\x1f";
        break;
    case 4:
        octets[hasard() % octets.size()] ^= static_cast<char>(1 + hasard() % 255);
        break;
    case 5:
        octets.replace(fin, 4, "\xff\xff\xff\xff");
        break;
    case 6:
        octets.replace(fin, 4, string(4, '\0'));
        break;
    case 7:
        octets.replace(fin, 4, string(1, static_cast<char>(1 + hasard() % 255)) + string(3, '\0'));
        break;
    case 8:
        for (size_t k = fin; k < octets.size(); ++k)
            octets[k] = static_cast<char>(hasard() % 256);
        break;
    default:
        break;
    }
    return octets;
}

int ouvrir(const string& chemin)
{
    const int fd = open(chemin.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    return fd;
}

// The address space that this process holds (VmSize), in bytes; 0 when
// /proc does not tell. Unused where the test that needs it is skipped.
[[maybe_unused]] size_t espaceAdresses()
{
    std::ifstream etat("/proc/self/status");
    string ligne;
    while (std::getline(etat, ligne))
        if (ligne.rfind("VmSize:", 0) == 0)
            return std::strtoull(ligne.c_str() + 7, nullptr, 10) * 1024;
    return 0;
}

} // namespace

TEST(LectureFichier, WholeFileDecoderGivesWhatTheStreamReaderGives)
{
    std::mt19937 hasard(20261212);
    const string chemin = cheminTemporaire("lecture.gz");
    int prisParLeDecodeur = 0;
    for (int cas = 0; cas < 600; ++cas) {
        string texte;
        const string octets = fichierAuHasard(hasard, texte);
        std::ofstream(chemin, std::ios::binary | std::ios::trunc) << octets;
        const ContenuFichier attendu = lireParZlib(ouvrir(chemin));
        if (attendu.issue == ContenuFichier::Issue::lu) {
            EXPECT_GT(attendu.texte.capacity(), attendu.texte.size()) << "no room for a last line end, case " << cas;
        }
        const int fd = ouvrir(chemin);
        ContenuFichier direct;
        if (lireParDeflate(fd, direct)) {
            ++prisParLeDecodeur;
            EXPECT_EQ(static_cast<int>(direct.issue), static_cast<int>(attendu.issue)) << "case " << cas;
            EXPECT_EQ(direct.texte, attendu.texte) << "case " << cas;
            // The file was read with pread: its offset has not moved.
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
        }
        close(fd);
        const ContenuFichier lu = lireContenu(ouvrir(chemin));
        ASSERT_EQ(static_cast<int>(lu.issue), static_cast<int>(attendu.issue)) << "case " << cas;
        ASSERT_EQ(lu.texte, attendu.texte) << "case " << cas;
        if (lu.issue == ContenuFichier::Issue::lu) {
            EXPECT_GT(lu.texte.capacity(), lu.texte.size()) << "no room for a last line end, case " << cas;
        }
    }
    std::remove(chemin.c_str());
#ifdef QUORVANE_DEFLATE
    // Most generated files are whole gzip files that the decoder takes.
    EXPECT_GT(prisParLeDecodeur, 80);
#else
    EXPECT_EQ(prisParLeDecodeur, 0);
#endif
}

TEST(LectureFichier, MembersLargerThanTheRecordedSizeAreDecodedWhole)
{
    // The size at the end of a file is that of its last member: a small
    // last member makes the decoder grow its room.
    string grand;
    for (int k = 0; k < 20000; ++k)
        grand += "1.1.1.1\tenzyme\tHomo sapiens\tA-+-B\tC\tr\t?\t?\t?\n";
    const string chemin = cheminTemporaire("membres.gz");
    std::ofstream(chemin, std::ios::binary | std::ios::trunc) << membre(grand, 6, false, false) << membre("x\n", 6, false, false);
    const ContenuFichier lu = lireContenu(ouvrir(chemin));
    EXPECT_EQ(static_cast<int>(lu.issue), static_cast<int>(ContenuFichier::Issue::lu));
    EXPECT_EQ(lu.texte, grand + "x\n");
    std::remove(chemin.c_str());
}

TEST(LectureFichier, WrongHeaderChecksumIsUnreadableInBothForms)
{
    // zlib checks the header checksum; a decoder that skipped it would
    // read a file that the stream reader refuses.
    string octets = membre("1.1.1.1\tenzyme\tNA\tA\tB\t?\t?\t?\t?\n", 6, false, true);
    octets[10] ^= 0x5a; // the checksum follows the ten bytes of a header without fields
    const string chemin = cheminTemporaire("somme_entete.gz");
    std::ofstream(chemin, std::ios::binary | std::ios::trunc) << octets;
    EXPECT_EQ(static_cast<int>(lireParZlib(ouvrir(chemin)).issue), static_cast<int>(ContenuFichier::Issue::illisible));
    EXPECT_EQ(static_cast<int>(lireContenu(ouvrir(chemin)).issue), static_cast<int>(ContenuFichier::Issue::illisible));
    std::remove(chemin.c_str());
}

TEST(LectureFichier, BlocksOfZeroBytesAreLeftToTheStreamReader)
{
    // A sparse file that starts with the magic bytes, or a member followed
    // by zeros: the decoder declines at the first megabyte of zero bytes,
    // instead of reading the file whole, and the stream reader decides.
    const string texte = "1.1.1.1\tenzyme\tNA\tA\tB\t?\t?\t?\t?\n";
    const string zeros(3 << 20, '\0');
    const string chemin = cheminTemporaire("zeros.gz");
    for (const string& octets : {string("\x1f\x8b", 2) + zeros, membre(texte, 6, false, false) + zeros}) {
        std::ofstream(chemin, std::ios::binary | std::ios::trunc) << octets;
        const int fd = ouvrir(chemin);
        ContenuFichier direct;
        EXPECT_FALSE(lireParDeflate(fd, direct));
        close(fd);
        const ContenuFichier attendu = lireParZlib(ouvrir(chemin));
        const ContenuFichier lu = lireContenu(ouvrir(chemin));
        EXPECT_EQ(static_cast<int>(lu.issue), static_cast<int>(attendu.issue));
        EXPECT_EQ(lu.texte, attendu.texte);
    }
    std::remove(chemin.c_str());
}

TEST(LectureFichier, SparseFileStartingLikeGzipIsNeverReadWhole)
{
#if !defined(QUORVANE_DEFLATE)
    GTEST_SKIP() << "built without libdeflate: no whole-file decoder to hold to its first block of zeros";
#elif defined(ADRESSES_SURVEILLEES)
    GTEST_SKIP() << "under AddressSanitizer no limit on the address space can be set";
#else
    // The magic bytes, then 256 MiB of holes. A child may take the room for
    // the compressed bytes, which the decoder reserves without touching it,
    // and a margin for the stream reader, but not a second room of the
    // file's size: a decoder that went on past the first block of zeros
    // would take that for the text once the file was read, and fail on it
    // with std::bad_alloc. Without the limit that fault would only cost
    // memory, the decoding failing anyway.
    constexpr size_t TAILLE = size_t{256} << 20;
    constexpr size_t MARGE = size_t{64} << 20;
    const string chemin = cheminTemporaire("creux.gz");
    const int ecriture = open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(ecriture, 0) << chemin;
    const bool cree = write(ecriture, "\x1f\x8b", 2) == 2 && ftruncate(ecriture, static_cast<off_t>(TAILLE)) == 0;
    close(ecriture);
    if (!cree) {
        std::remove(chemin.c_str());
        FAIL() << "cannot make the sparse file " << chemin;
    }

    // What the child tells through its exit status.
    enum Rapport { illisible, autreIssue, manqueDeMemoire, autreException, sansLimite };
    const int fd = ouvrir(chemin);
    if (fd < 0) {
        std::remove(chemin.c_str());
        return;
    }
    std::fflush(nullptr);
    const pid_t enfant = fork();
    if (enfant == 0) {
        int issue = sansLimite;
        rlimit limite{};
        const size_t occupe = espaceAdresses();
        if (occupe > 0 && getrlimit(RLIMIT_AS, &limite) == 0) {
            const rlim_t voulue = occupe + TAILLE + MARGE;
            limite.rlim_cur = voulue;
            if ((limite.rlim_max == RLIM_INFINITY || limite.rlim_max >= voulue) && setrlimit(RLIMIT_AS, &limite) == 0) {
                try {
                    issue = lireContenu(fd).issue == ContenuFichier::Issue::illisible ? illisible : autreIssue;
                } catch (const std::bad_alloc&) {
                    issue = manqueDeMemoire;
                } catch (...) {
                    issue = autreException;
                }
            }
        }
        _exit(issue);
    }
    close(fd);
    int statut = 0;
    const bool attendu = enfant > 0 && waitpid(enfant, &statut, 0) == enfant;
    std::remove(chemin.c_str());
    ASSERT_TRUE(attendu) << "no child to read the file";
    ASSERT_TRUE(WIFEXITED(statut)) << "the child ended with status " << statut;
    const int issue = WEXITSTATUS(statut);
    if (issue == sansLimite)
        GTEST_SKIP() << "no limit on the address space can be set here";
    const char* const raisons[] = {
        "",
        "an issue other than illisible",
        "std::bad_alloc: the file was read past its first block of zeros",
        "an exception other than std::bad_alloc",
    };
    EXPECT_EQ(issue, illisible) << (issue >= 0 && issue < sansLimite ? raisons[issue] : "an unknown status");
#endif
}
