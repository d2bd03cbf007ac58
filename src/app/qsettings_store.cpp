/*
 * Keeps the player's settings in an INI file through QSettings. Construction first carries over
 * the settings of an earlier file, so reads made later already see them. Values are addressed by
 * section and name joined into one key, and each write or removal is synced to disk at once
 * instead of waiting for Qt's event loop.
 */
#include "app/qsettings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "player/stored_settings.h"

namespace velmora::app {

namespace {

// Section "a" and name "b" give "a/b", which QSettings stores as entry b in group [a]. The sizes
// are passed along because a string_view need not end in a null character.
QString Key(std::string_view section, std::string_view name) {
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + '/' +
           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/velmora/velmora.conf";
}

QString EarlierSettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' +
           Text(player::setting::kOrganisation) + '/' + Text(player::setting::kApplication) +
           ".conf";
}

QSettingsStore::QSettingsStore(const QString& file, const QString& earlierFile)
    : settings_(file, QSettings::IniFormat) {
    // Opening settings_ does not create its file, so the existence test in the move still tells
    // whether this is a first start.
    MoveEarlierSettings(earlierFile);
}

QSettingsStore::QSettingsStore() : QSettingsStore(SettingsFilePath(), EarlierSettingsFilePath()) {}

void QSettingsStore::MoveEarlierSettings(const QString& earlierFile) {
    // An existing new file wins: its values are never overwritten by earlier ones. An empty path
    // turns the move off.
    if (earlierFile.isEmpty() || !QFileInfo(earlierFile).isFile() ||
        QFileInfo::exists(settings_.fileName())) {
        return;
    }
    const QSettings earlier(earlierFile, QSettings::IniFormat);
    for (const QString& key : earlier.allKeys()) {
        settings_.setValue(key, earlier.value(key));
    }
    // Writes the copied values now, so that the status and the file tested next reflect the
    // result.
    settings_.sync();
    // Gone from the old place only once the new file holds everything.
    if (settings_.status() == QSettings::NoError && QFileInfo::exists(settings_.fileName())) {
        QFile::remove(earlierFile);
        // rmdir removes only an empty folder, so one that holds other files stays.
        QDir().rmdir(QFileInfo(earlierFile).path());
    }
}

std::optional<int32_t> QSettingsStore::ReadInt(std::string_view section,
                                               std::string_view name) const {
    const QVariant value = settings_.value(Key(section, name));
    if (!value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    // Text that is not a number, or one too large for an int, reads as if the setting were absent,
    // so the caller sees nullopt in both cases.
    if (!ok) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> QSettingsStore::ReadString(std::string_view section,
                                                      std::string_view name) const {
    const QVariant value = settings_.value(Key(section, name));
    // Only a missing key gives nullopt; a stored empty text comes back as an empty string.
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

void QSettingsStore::WriteInt(std::string_view section, std::string_view name, int32_t value) {
    settings_.setValue(Key(section, name), value);
    settings_.sync();
}

void QSettingsStore::WriteString(std::string_view section, std::string_view name,
                                 std::string_view value) {
    settings_.setValue(Key(section, name), Text(value));
    settings_.sync();
}

void QSettingsStore::Remove(std::string_view section, std::string_view name) {
    settings_.remove(Key(section, name));
    settings_.sync();
}

}  // namespace velmora::app
