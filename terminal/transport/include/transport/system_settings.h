// The settings file the communication and the program log read their
// settings from, a path the platform layer resolves in the program's folder.
#pragma once

namespace transport {

inline constexpr const char* kSystemSettingsFile = "\\Config\\SysParam.ini";

}  // namespace transport
