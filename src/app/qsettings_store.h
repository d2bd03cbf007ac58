#pragma once

#include <QSettings>

#include "platform/settings_store.h"

namespace velmora::app {

// The user's settings in ~/.config/velmora/velmora.conf (the XDG configuration folder), with the
// section and value names of the stored-settings model. Each write is flushed at once, so a second
// instance (or a crash right after) sees it.
class QSettingsStore : public platform::SettingsStore {
  public:
    // The user's settings file; settings left at the earlier place are read once and moved.
    QSettingsStore();
    QSettingsStore(const QString& file, const QString& earlierFile);

    std::optional<int32_t> ReadInt(std::string_view section, std::string_view name) const override;
    std::optional<std::string> ReadString(std::string_view section,
                                          std::string_view name) const override;
    void WriteInt(std::string_view section, std::string_view name, int32_t value) override;
    void WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;
    void Remove(std::string_view section, std::string_view name) override;

    QString FileName() const { return settings_.fileName(); }

  private:
    void MoveEarlierSettings(const QString& earlierFile);

    mutable QSettings settings_;
};

// Where the settings live: velmora/velmora.conf in the user's configuration folder.
QString SettingsFilePath();
// Where they were written before: the organisation's folder, named after the application.
QString EarlierSettingsFilePath();

}  // namespace velmora::app
