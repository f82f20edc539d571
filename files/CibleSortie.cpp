#include "files/CibleSortie.h"

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <tuple>

using std::string;

namespace {

// The most links followed by the text of a dangling link, as the kernel
// follows at most 40 for one name.
constexpr int LIENS_MAX = 40;

// The text of the link nom in the folder open as dossier (or of a path
// from AT_FDCWD).
std::optional<string> lireLien(int dossier, const string& nom)
{
    string texte(256, '\0');
    for (;;) {
        const ssize_t lus = readlinkat(dossier, nom.c_str(), texte.data(), texte.size());
        if (lus < 0)
            return std::nullopt;
        if (static_cast<size_t>(lus) < texte.size()) {
            texte.resize(static_cast<size_t>(lus));
            return texte;
        }
        texte.resize(texte.size() * 2);
    }
}

// The folder named chemin, open for reading where the user may and as a
// path only otherwise, reached as the kernel reaches it from a name inside
// it: through "chemin/.", so that a link naming the folder is followed as a
// link in the middle of a path is (as for /tmp/link/out.xml), never as the
// last component.
int ouvrirDossier(const string& chemin)
{
    const string dedans = chemin + "/.";
    const int fd = open(dedans.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 || errno != EACCES ? fd : open(dedans.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

CibleSortie remplacement(Descripteur dossier, const string& cheminDossier, const string& nom,
                         const struct stat* etat)
{
    CibleSortie c;
    c.ecriture = CibleSortie::Ecriture::Remplacement;
    c.dossier = std::move(dossier);
    c.cheminDossier = cheminDossier;
    c.nom = nom;
    if (etat != nullptr) {
        c.existe = true;
        c.etat = *etat;
    }
    return c;
}

// The link nom of the folder open as dossier, followed by the kernel, which
// applies its own rules or refuses (a protected link, a dangling one, a
// loop, a link of /proc, which names an open file rather than a path): the
// file it leads to is replaced only when it is a regular file that still
// stands under the folder and name that the kernel gives it.
CibleSortie cibleDuLien(int dossier, const string& nom)
{
    struct open_how comment {};
    comment.flags = O_PATH | O_CLOEXEC;
    comment.resolve = RESOLVE_NO_MAGICLINKS;
    const Descripteur suivi(static_cast<int>(syscall(SYS_openat2, dossier, nom.c_str(), &comment, sizeof comment)));
    struct stat etat {};
    if (suivi.get() < 0 || fstat(suivi.get(), &etat) != 0 || !S_ISREG(etat.st_mode))
        return CibleSortie();
    const std::optional<string> chemin = lireLien(AT_FDCWD, "/proc/self/fd/" + std::to_string(suivi.get()));
    if (!chemin || chemin->empty() || chemin->front() != '/')
        return CibleSortie();
    Descripteur sien(ouvrirDossier(dossierDe(*chemin)));
    struct stat la {};
    if (sien.get() < 0 || fstatat(sien.get(), nomDe(*chemin).c_str(), &la, AT_SYMLINK_NOFOLLOW) != 0
        || la.st_dev != etat.st_dev || la.st_ino != etat.st_ino)
        return CibleSortie();
    return remplacement(std::move(sien), dossierDe(*chemin), nomDe(*chemin), &la);
}

// What a file is compared by: device and inode of an existing regular file;
// device and inode of the folder and the name for a file yet to be created.
using Identite = std::tuple<dev_t, ino_t, string>;

std::optional<Identite> identite(const string& chemin, int liens = 0)
{
    struct stat etat {};
    {
        const Descripteur suivi(open(chemin.c_str(), O_PATH | O_CLOEXEC));
        if (suivi.get() >= 0) {
            if (fstat(suivi.get(), &etat) != 0 || !S_ISREG(etat.st_mode))
                return std::nullopt;
            return Identite{etat.st_dev, etat.st_ino, string()};
        }
        if (errno != ENOENT)
            return std::nullopt;
    }
    // Not there yet: the name that > would make.
    const string nom = nomDe(chemin);
    const Descripteur dossier(ouvrirDossier(dossierDe(chemin)));
    if (nom.empty() || dossier.get() < 0 || fstat(dossier.get(), &etat) != 0)
        return std::nullopt;
    struct stat lien {};
    if (fstatat(dossier.get(), nom.c_str(), &lien, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::optional<Identite>(Identite{etat.st_dev, etat.st_ino, nom}) : std::nullopt;
    // A dangling link, whose target > would create: found by its text, to
    // compare names only (writing leaves the follow to the kernel).
    if (!S_ISLNK(lien.st_mode) || liens >= LIENS_MAX)
        return std::nullopt;
    const std::optional<string> texte = lireLien(dossier.get(), nom);
    if (!texte || texte->empty())
        return std::nullopt;
    return identite(texte->front() == '/' ? *texte : dossierDe(chemin) + "/" + *texte, liens + 1);
}

} // namespace

string dossierDe(const string& chemin)
{
    const size_t barre = chemin.rfind('/');
    if (barre == string::npos)
        return ".";
    return barre == 0 ? "/" : chemin.substr(0, barre);
}

string nomDe(const string& chemin)
{
    const size_t barre = chemin.rfind('/');
    return barre == string::npos ? chemin : chemin.substr(barre + 1);
}

CibleSortie cibleSortie(const string& chemin)
{
    CibleSortie c;
    if (nommeSortieStandard(chemin)) {
        c.ecriture = CibleSortie::Ecriture::SortieStandard;
        return c;
    }
    const string nom = nomDe(chemin);
    if (nom.empty() || nom == "." || nom == "..")
        return c;
    Descripteur dossier(ouvrirDossier(dossierDe(chemin)));
    struct stat etat {};
    if (dossier.get() < 0)
        return c;
    if (fstatat(dossier.get(), nom.c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a name that is not there is a new file; whatever else keeps
        // the name from being examined leaves it to the kernel's follow.
        return errno == ENOENT ? remplacement(std::move(dossier), dossierDe(chemin), nom, nullptr) : std::move(c);
    }
    if (S_ISLNK(etat.st_mode))
        return cibleDuLien(dossier.get(), nom);
    if (S_ISREG(etat.st_mode))
        return remplacement(std::move(dossier), dossierDe(chemin), nom, &etat);
    return c;
}

bool nommeSortieStandard(const string& chemin)
{
    const Descripteur nomme(open(chemin.c_str(), O_PATH | O_CLOEXEC));
    struct stat etat {};
    struct stat sortie {};
    return nomme.get() >= 0 && fstat(nomme.get(), &etat) == 0 && fstat(STDOUT_FILENO, &sortie) == 0
        && etat.st_dev == sortie.st_dev && etat.st_ino == sortie.st_ino;
}

bool memeFichier(const string& sortie, const string& autre)
{
    const std::optional<Identite> a = identite(sortie);
    const std::optional<Identite> b = identite(autre);
    return a && b && *a == *b;
}
