#pragma once

#include <map>
#include <string>
#include <utility>
#include <variant>

#include "platform/settings_store.h"

namespace velmora::platform {

// A store that lives only as long as the object: for tests and for runs that must leave the
// user's settings alone. An integer read of a string value (and the reverse) gives nothing.
class MemorySettingsStore : public SettingsStore {
  public:
    std::optional<int32_t> ReadInt(std::string_view section, std::string_view name) const override;
    std::optional<std::string> ReadString(std::string_view section,
                                          std::string_view name) const override;
    void WriteInt(std::string_view section, std::string_view name, int32_t value) override;
    void WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;
    void Remove(std::string_view section, std::string_view name) override;

    size_t Size() const { return values_.size(); }

  private:
    using Key = std::pair<std::string, std::string>;
    std::map<Key, std::variant<int32_t, std::string>> values_;
};

}  // namespace velmora::platform
