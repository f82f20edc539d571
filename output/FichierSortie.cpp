#include "output/FichierSortie.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The mode a new file gets from the process's umask.
mode_t modeNouveauFichier()
{
    const mode_t masque = umask(0);
    umask(masque);
    return 0666 & ~masque;
}

} // namespace

FichierSortie::FichierSortie(const std::string& chemin) : chemin_(chemin)
{
    struct stat etat {};
    const bool existe = stat(chemin.c_str(), &etat) == 0;
    if (existe && !S_ISREG(etat.st_mode)) {
        flux_.open(chemin, std::ios::out | std::ios::trunc | std::ios::binary);
        ouvert_ = flux_.is_open();
        return;
    }
    std::string modele = chemin + ".tmp.XXXXXX";
    std::vector<char> nom(modele.begin(), modele.end());
    nom.push_back('\0');
    const int fd = mkstemp(nom.data());
    if (fd < 0)
        return;
    fchmod(fd, existe ? (etat.st_mode & 07777) : modeNouveauFichier());
    close(fd);
    temporaire_ = nom.data();
    flux_.open(temporaire_, std::ios::out | std::ios::trunc | std::ios::binary);
    ouvert_ = flux_.is_open();
    if (!ouvert_) {
        std::remove(temporaire_.c_str());
        temporaire_.clear();
    }
}

bool FichierSortie::terminer()
{
    termine_ = true;
    flux_.close();
    if (!flux_) {
        if (!temporaire_.empty())
            std::remove(temporaire_.c_str());
        return false;
    }
    if (temporaire_.empty())
        return true;
    if (std::rename(temporaire_.c_str(), chemin_.c_str()) != 0) {
        std::remove(temporaire_.c_str());
        return false;
    }
    return true;
}

FichierSortie::~FichierSortie()
{
    if (termine_)
        return;
    flux_.close();
    if (!temporaire_.empty())
        std::remove(temporaire_.c_str());
}
