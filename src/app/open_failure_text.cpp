/*
 * Turns a failed open into the text the user sees. UnopenableReason yields a single reason line
 * that fits OpenFailureText, while LoadFailureText builds the whole text for a file that was read
 * but not shown.
 */
#include "app/open_failure_text.h"

#include <QFile>
#include <QFileInfo>

#include "app/command_texts.h"

namespace velmora::app {

namespace {

constexpr char kMissing[] = "ファイルが見つかりません。";
constexpr char kFolder[] = "フォルダは開けません。ファイルを選んでください。";
constexpr char kUnreadable[] = "ファイルを読み込めません。";
constexpr char kUnsupported[] = "この種類のファイルには対応していません。";
constexpr char kDamaged[] = "ファイルが壊れているか、対応していない形式です。";

}  // namespace

QString UnopenableReason(const QString& path) {
    const QFileInfo info(path);
    // A dangling symbolic link also ends here, since exists() follows links.
    if (!info.exists()) {
        return QString::fromUtf8(kMissing);
    }
    if (info.isDir()) {
        return QString::fromUtf8(kFolder);
    }
    QFile probe(path);
    // Really opening the file catches refusals that its attributes alone may not show; the probe
    // closes itself on return.
    if (!probe.open(QIODevice::ReadOnly)) {
        return QString::fromUtf8(kUnreadable);
    }
    return QString();
}

QString OpenFailureText(const QString& path, const QString& reason) {
    return QString::fromUtf8(message::kOpenFailed) + "\n" + path + "\n" + reason;
}

QString LoadFailureText(const QString& path, loader::MediaKind classified,
                        const std::string& loaderMessage) {
    if (!loaderMessage.empty()) {
        return QString::fromStdString(loaderMessage);
    }
    // None as the kind gives the unsupported text; a file of a recognised kind is called damaged.
    return QString::fromUtf8(message::kOpenFailed) + "\n" + path + "\n" +
           QString::fromUtf8(classified == loader::MediaKind::None ? kUnsupported : kDamaged);
}

}  // namespace velmora::app
