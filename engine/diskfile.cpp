// Files the engine writes itself; see diskfile.h.
#include "engine/diskfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/codes.h"
#include "engine/faults.h"

namespace zeng {

// Replaces a file whole through a temporary file and a rename, and turns errno into the diagnostic
// the caller returns. errnoRecord reads errno when it runs, so writeWhole saves the failing call's
// errno, cleans up, and puts it back before reporting.
int errnoRecord(Diag& d, const std::string& what) {
    return raise(d, code::kIoError, what + ": " + std::strerror(errno));
}

int writeWhole(const std::string& path, std::string_view bytes, Diag& d) {
    std::string temp = path + ".zdl-new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errnoRecord(d, temp);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ioWrite(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno to report, so EIO is used for it.
            int e = n == 0 ? EIO : errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = e;
            return errnoRecord(d, temp);
        }
        done += static_cast<size_t>(n);
    }
    // The file is closed whether or not its sync failed.
    int synced = ioSync(fd);
    int e = errno;
    // A failed close is recorded only when the sync succeeded; otherwise the sync's errno is the
    // one kept.
    if (::close(fd) != 0 && synced == 0) {
        synced = -1;
        e = errno;
    }
    if (synced != 0) {
        ::unlink(temp.c_str());
        errno = e;
        return errnoRecord(d, temp);
    }
    if (ioRename(temp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return errnoRecord(d, path);
    }
    return kOk;
}

}  // namespace zeng
