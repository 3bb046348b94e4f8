/*
 * Base File behaviour: opening for reading or writing and flushing fail, and Discard closes while
 * keeping errno.
 */
#include "vfs/File.h"

#include <cerrno>

namespace Vorn {

std::atomic<bool> g_vfsAccess(false);

bool File::OpenWrite(const char*)
{
    return false;
}

bool File::Open(const char*)
{
    return false;
}

void File::Discard()
{
    const int error = errno;
    Close();
    errno = error;
}

bool File::Flush()
{
    return false;
}

} // namespace Vorn
