#include "files/CibleSortie.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <optional>
#include <tuple>

using std::string;

namespace {

// The most symbolic links followed for one name, as the kernel does.
constexpr int LIENS_MAX = 40;

std::optional<string> lireLien(const string& chemin)
{
    string cible(256, '\0');
    for (;;) {
        const ssize_t lus = readlink(chemin.c_str(), cible.data(), cible.size());
        if (lus < 0)
            return std::nullopt;
        if (static_cast<size_t>(lus) < cible.size()) {
            cible.resize(static_cast<size_t>(lus));
            return cible;
        }
        cible.resize(cible.size() * 2);
    }
}

bool surProc(const string& dossier)
{
    struct statfs fs {};
    return statfs(dossier.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// What a file is compared by: device and inode of an existing regular file;
// device and inode of the folder and the name for a file yet to be created.
using Identite = std::tuple<dev_t, ino_t, string>;

std::optional<Identite> identite(const string& chemin)
{
    struct stat etat {};
    if (stat(chemin.c_str(), &etat) == 0) {
        if (!S_ISREG(etat.st_mode))
            return std::nullopt;
        return Identite{etat.st_dev, etat.st_ino, string()};
    }
    const CibleSortie cible = cibleSortie(chemin);
    if (cible.existe || nomDe(cible.chemin).empty() || stat(dossierDe(cible.chemin).c_str(), &etat) != 0)
        return std::nullopt;
    return Identite{etat.st_dev, etat.st_ino, nomDe(cible.chemin)};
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
    c.chemin = chemin;
    for (int liens = 0;; ++liens) {
        struct stat etat {};
        if (lstat(c.chemin.c_str(), &etat) != 0)
            return c; // to be created (or unreachable, which creating it will tell)
        if (!S_ISLNK(etat.st_mode)) {
            c.existe = true;
            c.etat = etat;
            c.enPlace = !S_ISREG(etat.st_mode);
            return c;
        }
        const string dossier = dossierDe(c.chemin);
        const std::optional<string> lien = liens < LIENS_MAX && !surProc(dossier) ? lireLien(c.chemin) : std::nullopt;
        if (!lien || lien->empty()) {
            // Only opening the name reaches its file (or tells why not).
            c.enPlace = true;
            c.existe = stat(c.chemin.c_str(), &c.etat) == 0;
            return c;
        }
        c.chemin = lien->front() == '/' ? *lien : dossier + "/" + *lien;
    }
}

bool nommeSortieStandard(const string& chemin)
{
    struct stat nomme {};
    struct stat sortie {};
    return stat(chemin.c_str(), &nomme) == 0 && fstat(STDOUT_FILENO, &sortie) == 0
        && nomme.st_dev == sortie.st_dev && nomme.st_ino == sortie.st_ino;
}

bool memeFichier(const string& sortie, const string& autre)
{
    const std::optional<Identite> a = identite(sortie);
    const std::optional<Identite> b = identite(autre);
    return a && b && *a == *b;
}
