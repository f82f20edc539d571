#include "files/EtatFichier.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

using std::string;

namespace {

// What lire(texte, taille) gives whole: called with no room it tells the
// size to take, and it is called again when what it gives grew in between
// (ERANGE); nullopt, errno kept, when it fails.
template <typename Lire>
std::optional<string> lireEnEntier(Lire lire)
{
    for (;;) {
        const ssize_t taille = lire(nullptr, 0);
        if (taille < 0)
            return std::nullopt;
        string texte(static_cast<size_t>(taille), '\0');
        const ssize_t lus = taille == 0 ? 0 : lire(texte.data(), texte.size());
        if (lus >= 0) {
            texte.resize(static_cast<size_t>(lus));
            return texte;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

// The flags that chattr sets and that describe the file rather than its
// storage: s u c S i a d A j t C x P m (and D T, of folders).
constexpr unsigned DRAPEAUX_CONSERVES = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL
                                      | FS_APPEND_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_JOURNAL_DATA_FL
                                      | FS_NOTAIL_FL | FS_DIRSYNC_FL | FS_TOPDIR_FL | FS_NOCOW_FL | FS_DAX_FL
                                      | FS_PROJINHERIT_FL | FS_NOCOMP_FL;

} // namespace

std::optional<std::vector<std::pair<string, string>>> attributsEtendus(int fd)
{
    std::optional<string> noms
        = lireEnEntier([&](char* texte, size_t taille) { return flistxattr(fd, texte, taille); });
    if (!noms && errno == ENOTSUP)
        noms = string();
    if (!noms)
        return std::nullopt;
    std::vector<std::pair<string, string>> attributs;
    for (size_t debut = 0; debut < noms->size();) {
        const string nom = noms->c_str() + debut;
        debut += nom.size() + 1;
        const std::optional<string> valeur
            = lireEnEntier([&](char* texte, size_t taille) { return fgetxattr(fd, nom.c_str(), texte, taille); });
        if (!valeur)
            return std::nullopt;
        attributs.emplace_back(nom, *valeur);
    }
    std::sort(attributs.begin(), attributs.end());
    return attributs;
}

std::optional<unsigned> drapeauxConserves(int fd)
{
    int drapeaux = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &drapeaux) != 0)
        return errno == ENOTTY || errno == ENOTSUP || errno == EINVAL ? std::optional<unsigned>(0) : std::nullopt;
    return static_cast<unsigned>(drapeaux) & DRAPEAUX_CONSERVES;
}

bool pointDeMontage(int dossier, const string& nom)
{
    struct statx fichier {};
    struct statx parent {};
    if (statx(dossier, nom.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &fichier) != 0
        || statx(dossier, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &parent) != 0)
        return true;
    if ((fichier.stx_mask & parent.stx_mask & STATX_MNT_ID) != 0)
        return fichier.stx_mnt_id != parent.stx_mnt_id;
    // An older kernel: a mount of another file system at least shows in
    // the device.
    if ((fichier.stx_attributes_mask & fichier.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return true;
    return fichier.stx_dev_major != parent.stx_dev_major || fichier.stx_dev_minor != parent.stx_dev_minor;
}
