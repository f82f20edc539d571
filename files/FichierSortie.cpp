#include "files/FichierSortie.h"

#include "files/CibleSortie.h"
#include "files/EtatFichier.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

using std::string;

namespace {

// A name of the temporary file's form, its six last characters drawn at
// random.
string nomTemporaire()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char hasard[6];
    if (getrandom(hasard, sizeof hasard, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof hasard)) {
        auto graine = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count())
                    ^ (static_cast<unsigned long long>(getpid()) << 32);
        for (unsigned char& h : hasard) {
            graine = graine * 6364136223846793005ULL + 1442695040888963407ULL;
            h = static_cast<unsigned char>(graine >> 56);
        }
    }
    string nom = ".quorvane-";
    for (unsigned char h : hasard)
        nom += alphabet[h % (sizeof alphabet - 1)];
    return nom;
}

// The existing file nom of the folder dossier, opened to be examined: for
// reading where the user may, for writing (nothing truncated) otherwise;
// never through a link, never waiting on a pipe put in its place.
int ouvrirPourExamen(int dossier, const string& nom)
{
    constexpr int COMMUNS = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = openat(dossier, nom.c_str(), O_RDONLY | COMMUNS);
    return fd >= 0 || errno != EACCES ? fd : openat(dossier, nom.c_str(), O_WRONLY | COMMUNS);
}

// Whether the temporary file tmp, once renamed over the existing file open
// as cible (ancien, as the output's name found it), leaves it as a shell
// redirection would: same owner, group and mode, the same extended
// attributes (an ACL among them) and no inode flag (the existing file has
// none, or it would be written in place). The group and mode are given to
// the temporary file first, as far as the system lets the user, then read
// back.
bool remplacementFidele(int tmp, int cible, const struct stat& ancien)
{
    struct stat examine {};
    if (fstat(cible, &examine) != 0 || examine.st_dev != ancien.st_dev || examine.st_ino != ancien.st_ino)
        return false;
    struct stat nouveau {};
    if (fstat(tmp, &nouveau) != 0)
        return false;
    // Changing the group clears the set-id bits, so it comes before the mode.
    if (nouveau.st_gid != ancien.st_gid && fchown(tmp, static_cast<uid_t>(-1), ancien.st_gid) != 0)
        return false;
    if (fchmod(tmp, ancien.st_mode & 07777) != 0 || fstat(tmp, &nouveau) != 0)
        return false;
    if (nouveau.st_uid != ancien.st_uid || nouveau.st_gid != ancien.st_gid
        || (nouveau.st_mode & 07777) != (ancien.st_mode & 07777))
        return false;
    const std::optional<unsigned> drapeaux = drapeauxConserves(tmp);
    if (!drapeaux || *drapeaux != 0)
        return false;
    const auto avant = attributsEtendus(cible);
    const auto apres = attributsEtendus(tmp);
    return avant && apres && *avant == *apres;
}

// Whether the folder, open as dossier, takes new names but lets none go
// (append-only) or takes none (immutable): a temporary file made there could
// never be renamed or removed.
bool dossierFige(int dossier)
{
    const std::optional<unsigned> drapeaux = drapeauxConserves(dossier);
    return drapeaux && (*drapeaux & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Whether a rename (or the link that names an unnamed temporary file) was
// refused as only a new name is: another mount, a folder that lets no name
// go or that the user may no longer write, a folder put in the file's place.
// The write in place then does what > does. Any other failure (an
// input/output error, no room, a quota) is a file system in trouble, where
// truncating the earlier file to write it again could lose it.
bool refusDeNom(int erreur)
{
    switch (erreur) {
    case EXDEV:
    case EBUSY:
    case EPERM:
    case EACCES:
    case EMLINK:
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case ENOTDIR:
        return true;
    default:
        return false;
    }
}

// The name that the descriptor fd has in /proc, through which an unnamed
// file is given a name; empty where /proc is missing.
string nomDansProc(int fd)
{
    const string nom = "/proc/self/fd/" + std::to_string(fd);
    struct stat lien {};
    return fstatat(AT_FDCWD, nom.c_str(), &lien, AT_SYMLINK_NOFOLLOW) == 0 ? nom : string();
}

} // namespace

FichierSortie::FichierSortie(const string& chemin)
    : chemin_(chemin)
{
    CibleSortie cible = cibleSortie(chemin);
    if (cible.ecriture == CibleSortie::Ecriture::SortieStandard) {
        ouvrirSortieStandard();
        return;
    }
    if (cible.ecriture == CibleSortie::Ecriture::Remplacement) {
        // An existing file that the user may not write is refused, as a
        // shell redirection refuses it: by write access with the process's
        // effective ids, whoever owns the file and whatever its folder
        // allows. Replacing it through a new file would otherwise override
        // the protection.
        if (cible.existe
            && faccessat(cible.dossier.get(), cible.nom.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (remplacer(cible))
            return;
    }
    ouvrirEnPlace();
}

bool FichierSortie::remplacer(CibleSortie& cible)
{
    // A rename cannot leave another user's file with its owner, nor a file
    // of several links whole.
    if (cible.existe && (cible.etat.st_nlink != 1 || cible.etat.st_uid != geteuid()))
        return false;
    // The folder is reached once; the temporary file and the output then by
    // their names in it, however long its path.
    dossier_ = std::move(cible.dossier);
    cheminDossier_ = cible.cheminDossier;
    nomCible_ = cible.nom;
    if (dossierFige(dossier_.get()))
        return false;
    // What a rename could neither do (a mount point) nor keep (inode flags)
    // is known before any temporary file is made.
    const Descripteur existant(cible.existe ? ouvrirPourExamen(dossier_.get(), nomCible_) : -1);
    if (cible.existe) {
        if (existant.get() < 0 || pointDeMontage(dossier_.get(), nomCible_))
            return false;
        const std::optional<unsigned> drapeaux = drapeauxConserves(existant.get());
        if (!drapeaux || *drapeaux != 0)
            return false;
    }
    if (!creerTemporaire())
        return false;
    if (cible.existe && !remplacementFidele(descripteur_.get(), existant.get(), cible.etat)) {
        abandonnerTemporaire();
        return false;
    }
    brancher(fcntl(descripteur_.get(), F_DUPFD_CLOEXEC, 0));
    if (!ouvert_)
        abandonnerTemporaire();
    remplace_ = ouvert_;
    return ouvert_;
}

template <typename Creer>
bool FichierSortie::donnerUnNom(Creer creer)
{
    for (int essai = 0; essai < 64; ++essai) {
        const string nom = nomTemporaire();
        const SignauxRetenus retenus;
        if (creer(nom)) {
            inscrire(nom);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool FichierSortie::creerTemporaire()
{
    // Made as > makes a new file: mode 0666, which the umask or the
    // folder's default ACL cuts down. Without a name while it is written,
    // where the file system makes such files and /proc can name it at the
    // end: a run killed outright (kill -9, the out-of-memory killer) then
    // leaves nothing behind.
    descripteur_.prendre(openat(dossier_.get(), ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0666));
    if (descripteur_.get() >= 0 && !nomDansProc(descripteur_.get()).empty())
        return true;
    descripteur_.fermer();
    // Elsewhere with a name, O_EXCL, so that it is a new file of this run's
    // own, never one that a link leads to.
    return donnerUnNom([&](const string& nom) {
        descripteur_.prendre(
            openat(dossier_.get(), nom.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        return descripteur_.get() >= 0;
    });
}

bool FichierSortie::nommerTemporaire()
{
    const string source = nomDansProc(descripteur_.get());
    if (source.empty()) {
        errno = ENOENT;
        return false;
    }
    return donnerUnNom([&](const string& nom) {
        return linkat(AT_FDCWD, source.c_str(), dossier_.get(), nom.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
}

void FichierSortie::inscrire(const string& nom)
{
    temporaire_.dossier = dossier_.get();
    temporaire_.nom = nom;
    temporaire_.echec = "Unable to remove the temporary file " + cheminDossier_ + "/" + nom + "\n";
    inscription_ = inscrireTemporaire(&temporaire_);
}

void FichierSortie::ouvrirEnPlace()
{
    brancher(open(chemin_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

void FichierSortie::ouvrirSortieStandard()
{
    // A descriptor of its own on the open file of standard output: writes go
    // where the stream stands (at its end when it was opened to append), the
    // text that the shell wrote before and after stays, and closing it
    // leaves standard output open.
    brancher(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
}

void FichierSortie::brancher(int fd)
{
    if (fd < 0)
        return;
    auto tampon = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out | std::ios::binary);
    if (!tampon->is_open()) {
        close(fd);
        return;
    }
    tampon_ = std::move(tampon);
    flux_.rdbuf(tampon_.get());
    ouvert_ = true;
}

bool FichierSortie::fermer()
{
    if (tampon_ == nullptr)
        return false;
    flux_.flush();
    // A write that failed on a full buffer is known to the stream only: the
    // close, with nothing left to write, succeeds. The close itself is where
    // a network file system or a quota reports a write it could not make.
    const bool ferme = tampon_->close() != nullptr;
    return ferme && !flux_.fail();
}

bool FichierSortie::recopierEnPlace()
{
    Descripteur sortie(open(chemin_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (sortie.get() < 0)
        return false;
    std::vector<char> bloc(size_t{1} << 20);
    for (off_t lu = 0;;) {
        const ssize_t n = pread(descripteur_.get(), bloc.data(), bloc.size(), lu);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return sortie.fermer();
        if (!ecrireTout(sortie.get(), bloc.data(), static_cast<size_t>(n)))
            return false;
        lu += n;
    }
}

void FichierSortie::abandonnerTemporaire()
{
    if (!temporaire_.nom.empty()) {
        const SignauxRetenus retenus;
        retirerTemporaire(temporaire_);
        lacherTemporaire();
    }
    descripteur_.fermer();
}

void FichierSortie::lacherTemporaire()
{
    oublierTemporaire(inscription_);
    inscription_ = -1;
    temporaire_.nom.clear();
}

bool FichierSortie::achever()
{
    termine_ = true;
    if (!fermer()) {
        abandonnerTemporaire();
        return false;
    }
    if (!remplace_)
        return true;
    int refus = 0;
    if (temporaire_.nom.empty() && !nommerTemporaire()) {
        refus = errno;
    } else {
        const SignauxRetenus retenus;
        if (renameat(dossier_.get(), temporaire_.nom.c_str(), dossier_.get(), nomCible_.c_str()) == 0)
            lacherTemporaire();
        else
            refus = errno;
    }
    if (refus != 0) {
        // Refused where nothing told it beforehand (a mount made meanwhile,
        // a file system that renames nothing): written in place, as > would,
        // from the complete text. A file system in trouble keeps the earlier
        // file whole instead.
        const bool recopie = refusDeNom(refus) && recopierEnPlace();
        abandonnerTemporaire();
        return recopie;
    }
    // The name now leads to the file written, unless someone who may write
    // in the folder put something else under the temporary file's name.
    struct stat ecrit {};
    struct stat nomme {};
    return fstat(descripteur_.get(), &ecrit) == 0
        && fstatat(dossier_.get(), nomCible_.c_str(), &nomme, AT_SYMLINK_NOFOLLOW) == 0
        && ecrit.st_dev == nomme.st_dev && ecrit.st_ino == nomme.st_ino;
}

FichierSortie::~FichierSortie()
{
    if (!termine_) {
        fermer();
        abandonnerTemporaire();
    }
}
