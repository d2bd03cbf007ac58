#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// A per-user store of named values grouped in sections, as the desktop keeps them between runs.
// Names and sections are ASCII; string values are UTF-8. A read of a value that was never written
// gives nothing, so that the caller can apply its own default. Writes take effect at once: a
// second process reading the store afterwards sees them.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    virtual std::optional<int32_t> ReadInt(std::string_view section,
                                           std::string_view name) const = 0;
    virtual std::optional<std::string> ReadString(std::string_view section,
                                                  std::string_view name) const = 0;
    virtual void WriteInt(std::string_view section, std::string_view name, int32_t value) = 0;
    virtual void WriteString(std::string_view section, std::string_view name,
                             std::string_view value) = 0;
    virtual void Remove(std::string_view section, std::string_view name) = 0;
};

}  // namespace velmora::platform
