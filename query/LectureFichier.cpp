#include "query/LectureFichier.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#ifdef QUORVANE_DEFLATE
#include <libdeflate.h>
#endif

using std::string;

namespace {

struct FermetureGz {
    void operator()(gzFile_s* f) const { gzclose(f); }
};

// How far the size that a gzip file records at its end is believed, as a
// multiple of the compressed size. Text gains some four times from gzip, and
// rarely more than ten: a larger figure comes from a damaged or crafted
// file (a cut file ends in bytes of its deflate stream, and anyone may write
// FF FF FF FF there), and taking room after it would cost gigabytes for a
// file that holds megabytes. An untrusted size gives way to what ordinary
// text takes; the room then grows as the text comes.
constexpr size_t CROISSANCE_CROYABLE = 16;
constexpr size_t CROISSANCE_ORDINAIRE = 4;

size_t placeDeDepart(size_t annoncee, size_t compressee)
{
    if (annoncee > compressee * CROISSANCE_CROYABLE)
        annoncee = compressee * CROISSANCE_ORDINAIRE;
    // The size recorded is that of the last member only: a small one says
    // little about a file of several members.
    return std::max(annoncee, compressee);
}

// The room after room ran out: twice as much, or the room that the size
// recorded at the end asks for (voulue) when it is within four times the
// room, which the text has outgrown: a true size is then reached in one step
// (not by doublings, each a copy, and for the whole-file decoder a new
// decoding), and a false one costs at most four times what was read.
size_t placeSuivante(size_t place, size_t voulue)
{
    const size_t doublee = std::max(2 * place, size_t{1} << 16);
    return voulue > doublee && voulue / 4 <= place ? voulue : doublee;
}

// What an open file tells of the room its text takes.
struct Annonce {
    // The room to take first.
    size_t place = 0;
    // The size that a gzip file records at its end (of its last member,
    // modulo 2^32), 0 for any other file.
    size_t enregistree = 0;
};

// Whether the open file fd starts with the two magic bytes of gzip; read
// with pread, so that the reading still starts at the beginning.
bool commenceCommeGzip(int fd)
{
    unsigned char tete[2] = {0, 0};
    return pread(fd, tete, 2, 0) == 2 && tete[0] == 0x1f && tete[1] == 0x8b;
}

// What the open file fd tells: its size for a plain regular file, which its
// bytes hold; for a gzip file, the size recorded at its end and what
// placeDeDepart makes of it. Read with pread, so that the reading still
// starts at the beginning.
Annonce tailleAnnoncee(int fd)
{
    struct stat etat {};
    if (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode) || etat.st_size < 0)
        return {};
    const size_t taille = static_cast<size_t>(etat.st_size);
    if (taille < 18 || !commenceCommeGzip(fd))
        return {taille, 0};
    unsigned char queue[4];
    if (pread(fd, queue, 4, etat.st_size - 4) != 4)
        return {};
    const size_t enregistree = queue[0] | (queue[1] << 8) | (queue[2] << 16) | (size_t{queue[3]} << 24);
    return {placeDeDepart(enregistree, taille), enregistree};
}

// Reads the stream f to its end into texte, stopping at the first block that
// holds a NUL byte (nul then set); what gzread last returned (0 at the end,
// below 0 on an error). The text keeps room for one more byte, for the "\n"
// that the loading may add.
int lireFlux(gzFile_s* f, Annonce annonce, string& texte, bool& nul)
{
    // The room announced is taken only once a first block has shown no NUL
    // byte, so that a binary file given by mistake (a sparse file of
    // gigabytes, say) is refused before its size is reserved.
    constexpr size_t TAILLE_BLOC = 1 << 20;
    texte.reserve(std::min(annonce.place, TAILLE_BLOC) + 1);
    // Read into the room taken, one byte of it kept; once it is full,
    // through a block of its own, so that the end of the file is found
    // without growing the text.
    std::vector<char> bloc;
    int lus = 0;
    for (;;) {
        const size_t debut = texte.size();
        if (debut > 0)
            texte.reserve(annonce.place + 1);
        const size_t place = texte.capacity() > debut + 1 ? texte.capacity() - 1 - debut : 0;
        if (place > 0) {
            texte.resize(debut + std::min(place, TAILLE_BLOC));
            lus = gzread(f, texte.data() + debut, static_cast<unsigned>(texte.size() - debut));
            texte.resize(debut + static_cast<size_t>(std::max(lus, 0)));
        } else {
            bloc.resize(TAILLE_BLOC);
            lus = gzread(f, bloc.data(), TAILLE_BLOC);
            if (lus > 0) {
                const size_t taille = texte.size() + static_cast<size_t>(lus);
                texte.reserve(std::max(placeSuivante(texte.capacity(), annonce.enregistree + 1), taille + 1));
                texte.append(bloc.data(), static_cast<size_t>(lus));
            }
        }
        if (lus <= 0)
            break;
        if (std::memchr(texte.data() + debut, '\0', static_cast<size_t>(lus)) != nullptr) {
            nul = true;
            break;
        }
    }
    return lus;
}

} // namespace

ContenuFichier lireParZlib(int fd)
{
    ContenuFichier contenu;
    const Annonce annonce = tailleAnnoncee(fd);
    std::unique_ptr<gzFile_s, FermetureGz> f(gzdopen(fd, "r"));
    if (f == nullptr) {
        close(fd);
        contenu.issue = ContenuFichier::Issue::illisible;
        return contenu;
    }
    gzbuffer(f.get(), 1 << 17);
    string& texte = contenu.texte;
    bool nul = false;
    const int lus = lireFlux(f.get(), annonce, texte, nul);
    // A truncated gzip stream is returned in part; only gzerror tells.
    int code = Z_OK;
    gzerror(f.get(), &code);
    const bool erreur = lus < 0 || (code != Z_OK && code != Z_STREAM_END);
    f.reset();
    if (nul)
        contenu.issue = ContenuFichier::Issue::octetNul;
    else if (erreur)
        contenu.issue = ContenuFichier::Issue::illisible;
    if (contenu.issue != ContenuFichier::Issue::lu)
        string().swap(texte);
    return contenu;
}

#ifdef QUORVANE_DEFLATE

namespace {

struct Decompresseur {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompresseur() { libdeflate_free_decompressor(d); }
};

// The compressed bytes of a regular file, read with pread; false when the
// file is not a regular gzip file or changes while it is read.
bool lireOctets(int fd, std::vector<unsigned char>& octets)
{
    struct stat etat {};
    if (fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode) || etat.st_size < 18)
        return false;
    // A plain file is left to the stream reader before it is read: it may be
    // a binary file given by mistake, which that reader refuses at its first
    // block with a NUL byte.
    if (!commenceCommeGzip(fd))
        return false;
    // The room is reserved, not filled, and the file read a block at a time:
    // a block of zero bytes only, which no compressor writes for text (a
    // sparse file that merely starts with the magic bytes, say), leaves the
    // file to the stream reader, which stops at its first error with little
    // memory; so does a size that the address space cannot take.
    const size_t taille = static_cast<size_t>(etat.st_size);
    try {
        octets.reserve(taille);
    } catch (const std::bad_alloc&) {
        return false;
    }
    constexpr size_t TAILLE_BLOC = 1 << 20;
    while (octets.size() < taille) {
        const size_t debut = octets.size();
        octets.resize(debut + std::min(TAILLE_BLOC, taille - debut));
        const ssize_t n = pread(fd, octets.data() + debut, octets.size() - debut, static_cast<off_t>(debut));
        if (n <= 0)
            return false;
        octets.resize(debut + static_cast<size_t>(n));
        if (octets.size() - debut == TAILLE_BLOC
            && std::all_of(octets.begin() + static_cast<std::ptrdiff_t>(debut), octets.end(),
                           [](unsigned char c) { return c == 0; }))
            return false;
    }
    unsigned char reste;
    return pread(fd, &reste, 1, static_cast<off_t>(taille)) == 0;
}

} // namespace

bool lireParDeflate(int fd, ContenuFichier& contenu)
{
    std::vector<unsigned char> octets;
    if (!lireOctets(fd, octets))
        return false;
    // The size that the last member records at the end (modulo 2^32), as far
    // as it is believed: only the room to take first, zero-filled, so that a
    // damaged file costs about what it holds.
    const size_t n = octets.size();
    const size_t enregistree = octets[n - 4] | (octets[n - 3] << 8) | (octets[n - 2] << 16) | (size_t{octets[n - 1]} << 24);
    const size_t annoncee = placeDeDepart(enregistree, n);
    Decompresseur dec;
    if (dec.d == nullptr)
        return false;
    string texte;
    // One byte more than the text, for the "\n" that the loading may add.
    texte.resize(annoncee + 1);
    size_t lu = 0;
    size_t ecrit = 0;
    while (lu < octets.size()) {
        // Each member must start with the magic bytes and carry no header
        // checksum (zlib checks it, this decoder would not); anything else,
        // such as bytes after the last member, is left to the stream reader.
        if (octets.size() - lu < 18 || octets[lu] != 0x1f || octets[lu + 1] != 0x8b || (octets[lu + 3] & 0x02) != 0)
            return false;
        size_t entree = 0;
        size_t sortie = 0;
        const libdeflate_result r = libdeflate_gzip_decompress_ex(
            dec.d, octets.data() + lu, octets.size() - lu, texte.data() + ecrit, texte.size() - 1 - ecrit, &entree, &sortie);
        if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
            // The size recorded at the end is that of the last member only,
            // or was not believed: the room grows, and the member is decoded
            // again.
            texte.resize(placeSuivante(texte.size(), ecrit + enregistree + 1));
            continue;
        }
        if (r != LIBDEFLATE_SUCCESS)
            return false;
        lu += entree;
        ecrit += sortie;
    }
    texte.resize(ecrit);
    if (std::memchr(texte.data(), '\0', texte.size()) != nullptr) {
        contenu.issue = ContenuFichier::Issue::octetNul;
        string().swap(texte);
    } else {
        contenu.issue = ContenuFichier::Issue::lu;
    }
    contenu.texte = std::move(texte);
    return true;
}

#else

bool lireParDeflate(int, ContenuFichier&)
{
    return false;
}

#endif
