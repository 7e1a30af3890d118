// A private character device for the writer tests: a node like the null device
// (1, 3) in the test's own scratch folder, never one in /dev.
#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace devicenode {

// The path of the new node, or an empty string (with the reason in why) where the test
// may not make one (mknod needs root).
inline QString make(const QString &folder, const QString &name, QString *why)
{
    if (geteuid() != 0) {
        *why = "not root: no private device node can be made, the device case is skipped";
        return QString();
    }
    const QString path = folder + "/" + name;
    if (::mknod(path.toLocal8Bit().constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        *why = "mknod failed in " + folder;
        return QString();
    }
    return path;
}

inline bool isCharacterDevice(const QString &path)
{
    struct stat st;
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

} // namespace devicenode
