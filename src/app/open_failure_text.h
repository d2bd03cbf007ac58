#pragma once

#include <QString>
#include <string>

#include "loader/media_kind.h"

namespace velmora::app {

// Why `path` cannot even be opened for reading (missing, a folder, not readable), as the line
// shown under the document-open message; empty when it can be.
QString UnopenableReason(const QString& path);

// The box shown when `path` could be read but not shown: the loader's own message when it gave
// one, else a reason that follows from what the file was taken for.
QString LoadFailureText(const QString& path, loader::MediaKind classified,
                        const std::string& loaderMessage);

// The box shown when `path` cannot be opened at all.
QString OpenFailureText(const QString& path, const QString& reason);

}  // namespace velmora::app
