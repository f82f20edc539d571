#include "output/FichierSortie.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

using std::string;

namespace {

// The most symbolic links followed for one name, as the kernel does.
constexpr int LIENS_MAX = 40;

// The mode a new file gets from the process's umask.
mode_t modeNouveauFichier()
{
    const mode_t masque = umask(0);
    umask(masque);
    return 0666 & ~masque;
}

// The folder part of a path ("." for a bare name) and its last component.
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

} // namespace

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

FichierSortie::FichierSortie(const string& chemin)
{
    const CibleSortie cible = cibleSortie(chemin);
    if (cible.enPlace || nomDe(cible.chemin).empty()) {
        ouvrirEnPlace(cible.chemin);
        return;
    }
    // A short name of its own, whatever the length of the output's name,
    // which may already be as long as a name can be.
    string modele = dossierDe(cible.chemin) + "/.quorvane-XXXXXX";
    const int fd = mkstemp(modele.data());
    if (fd < 0) {
        const int erreur = errno;
        // A folder that takes no new file may still hold a file that can be
        // written: as a shell redirection does, write it in place.
        if (cible.existe && (erreur == EACCES || erreur == EPERM || erreur == EROFS))
            ouvrirEnPlace(cible.chemin);
        return;
    }
    fchmod(fd, cible.existe ? (cible.etat.st_mode & 07777) : modeNouveauFichier());
    close(fd);
    temporaire_ = modele;
    cible_ = cible.chemin;
    flux_.open(temporaire_, std::ios::out | std::ios::trunc | std::ios::binary);
    ouvert_ = flux_.is_open();
    if (!ouvert_)
        abandonnerTemporaire();
}

void FichierSortie::ouvrirEnPlace(const string& chemin)
{
    flux_.open(chemin, std::ios::out | std::ios::trunc | std::ios::binary);
    ouvert_ = flux_.is_open();
}

void FichierSortie::abandonnerTemporaire()
{
    if (temporaire_.empty())
        return;
    unlink(temporaire_.c_str());
    temporaire_.clear();
}

bool FichierSortie::terminer()
{
    termine_ = true;
    flux_.close();
    if (!flux_) {
        abandonnerTemporaire();
        return false;
    }
    if (temporaire_.empty())
        return true;
    if (std::rename(temporaire_.c_str(), cible_.c_str()) != 0) {
        abandonnerTemporaire();
        return false;
    }
    temporaire_.clear();
    return true;
}

FichierSortie::~FichierSortie()
{
    if (termine_)
        return;
    flux_.close();
    abandonnerTemporaire();
}
