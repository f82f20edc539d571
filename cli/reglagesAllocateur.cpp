// Built into the program only when it is linked with mimalloc (see
// CMakeLists.txt). The parse runs on threads that end before the search;
// mimalloc keeps the free pages that such a thread leaves committed, which
// raises the peak of a run by several megabytes at random (by how the work
// fell between the threads). Decommitting them when the thread ends keeps
// the peak at or below the system allocator's.
#include <mimalloc.h>

namespace {

const bool regle = (mi_option_enable(mi_option_abandoned_page_decommit), true);

} // namespace
