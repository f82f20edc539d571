// What a file keeps beyond its bytes and its mode, read through open
// descriptors: what a new file put in its place by a rename would have to
// carry as well for nobody to tell the difference.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The extended attributes of the open file fd (ACLs, security labels, the
// user's own), sorted by name; none where the file system has none;
// nullopt when they cannot all be read.
std::optional<std::vector<std::pair<std::string, std::string>>> attributsEtendus(int fd);

// The inode flags of the open file fd that a user sets with chattr and that
// stay with the file (no dump, no access time, synchronous writes, append
// only, ...), leaving out those that only tell how the file system stores
// it; 0 where the file system has no flags, nullopt when they cannot be read.
std::optional<unsigned> drapeauxConserves(int fd);

// Whether the entry nom of the folder open as dossier is the root of a mount
// of its own (a file bound over another with mount --bind, say), which
// nothing can be renamed over; true when it cannot be told.
bool pointDeMontage(int dossier, const std::string& nom);
