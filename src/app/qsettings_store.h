#pragma once

#include <QSettings>

#include "platform/settings_store.h"

namespace velmora::app {

// The user's settings in the desktop's per-user store, under the organisation and application
// names of the stored-settings model. Each write is flushed at once, so a second instance (or a
// crash right after) sees it.
class QSettingsStore : public platform::SettingsStore {
  public:
    QSettingsStore();

    std::optional<int32_t> ReadInt(std::string_view section, std::string_view name) const override;
    std::optional<std::string> ReadString(std::string_view section,
                                          std::string_view name) const override;
    void WriteInt(std::string_view section, std::string_view name, int32_t value) override;
    void WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;
    void Remove(std::string_view section, std::string_view name) override;

    QString FileName() const { return settings_.fileName(); }

  private:
    mutable QSettings settings_;
};

}  // namespace velmora::app
