// Writing an output file (settings, Touchstone, plot exports) without ever
// destroying something that is not a file.
#pragma once

#include <QByteArray>
#include <QString>

namespace outputfile {

// Writes data to path. A regular file or a missing one is written beside the target and
// renamed over it, so a failed write keeps an old file intact; an existing non-regular
// target (a character device, a FIFO) is written in place, never replaced; a folder is
// refused. On failure returns false with the reason in error.
bool write(const QString &path, const QByteArray &data, QString *error);

} // namespace outputfile
