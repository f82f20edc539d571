// The fast form of reading a data file (see LectureFichier.h).
#include "query/LectureFichier.h"

#include <unistd.h>

ContenuFichier lireContenu(int fd)
{
    ContenuFichier contenu;
    if (lireParDeflate(fd, contenu)) {
        close(fd);
        return contenu;
    }
    return lireParZlib(fd);
}
