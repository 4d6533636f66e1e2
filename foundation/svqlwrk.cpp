/*
** The fixed work files, made owner-only and never followed through a
** symbolic link (O_NOFOLLOW); an existing file must be a regular file of the
** user's own, and it is narrowed to the owner's rights before it is written.
*/
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/svqlwrk.h"
#include "foundation/vqlmem.h"

namespace {

// Writes, prepares, reads and deletes files by name, reporting each outcome as 0 or a positive
// errno. Put, prep and get share openOwned, which hands back a descriptor or a negated errno that
// they turn positive again. It tests the open descriptor rather than the name, so the file checked
// is the file used. Deletion opens nothing and tests the name itself.
int openOwned(const char *name, int flags)
{
    int fd = ::open(name, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -EPERM;
    }
    // An open for reading leaves the mode alone. For writing, 0644 & 077 gives 044, so the file is
    // narrowed to 0600.
    if ((st.st_mode & 077) != 0 && (flags & (O_WRONLY | O_RDWR)) && ::fchmod(fd, 0600) != 0) {
        // Saved first, because close may overwrite errno.
        int e = errno;
        ::close(fd);
        return -e;
    }
    return fd;
}

} // namespace

int svqlwrkput(ClientContext *, const char *name, const char *text, size_t length)
{
    /* Not truncated at the open: a file that fails the checks keeps its
    ** content. */
    int fd = openOwned(name, O_WRONLY | O_CREAT);
    if (fd < 0)
        return -fd;
    int result = ::ftruncate(fd, 0) == 0 ? 0 : errno;
    size_t done = 0;
    while (result == 0 && done < length) {
        ssize_t n = ::write(fd, text + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes becomes EIO, since retrying it could loop forever; a short write
        // only advances done.
        if (n <= 0) {
            result = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && result == 0)
        result = errno;
    return result;
}

int svqlwrkprep(ClientContext *, const char *name)
{
    int fd = openOwned(name, O_WRONLY | O_CREAT);
    if (fd < 0)
        return -fd;
    return ::close(fd) == 0 ? 0 : errno;
}

int svqlwrkget(ClientContext *ctx, const char *name, char **text, size_t *length)
{
    *text = nullptr;
    *length = 0;
    int fd = openOwned(name, O_RDONLY);
    if (fd < 0)
        return -fd;
    size_t capacity = 4096, used = 0;
    // The byte beyond capacity is kept for the terminator. A file of exactly 4096 bytes fills the
    // block, grows it to 8193, then reads 0 and ends at data[4096].
    auto *data = static_cast<char *>(vqlaloe(ctx, capacity + 1));
    int result = data == nullptr ? ENOMEM : 0;
    while (result == 0) {
        if (used == capacity) {
            auto *grown = static_cast<char *>(vqlalor(ctx, data, capacity * 2 + 1));
            if (grown == nullptr) {
                result = ENOMEM;
                break;
            }
            data = grown;
            capacity *= 2;
        }
        ssize_t n = ::read(fd, data + used, capacity - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = errno;
            break;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    if (result != 0) {
        vqlfre(ctx, data);
        return result;
    }
    data[used] = '\0';
    *text = data;
    *length = used;
    return 0;
}

int svqlwrkdel(ClientContext *, const char *name)
{
    struct stat st {};
    // lstat describes a symbolic link itself, so a link fails the regular-file test and is refused
    // with EPERM.
    if (::lstat(name, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EPERM;
    return ::unlink(name) == 0 ? 0 : errno;
}
