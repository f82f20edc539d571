// The reference form of reading a data file: the zlib stream reader alone.
#include "query/LectureFichier.h"

ContenuFichier lireContenu(int fd)
{
    return lireParZlib(fd);
}
