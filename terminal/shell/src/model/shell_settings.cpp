#include <string>

#include "platform/file_permissions.h"
#include "platform/ini_file.h"
#include "shell/settings_areas.h"

namespace shell {

ShellSettings::ShellSettings(VarietyContractSource contracts) : varieties(std::move(contracts)) {}

ShellSettings::~ShellSettings() {
  if (!registry_) return;
  for (const client::CTQConfig* area : std::initializer_list<const client::CTQConfig*>{
           &traderServer, &login, &proxy, &varieties, &entrustCommon, &entrustAdvanced, &sysParam, &voice})
    registry_->Unregister(area);
}

void ShellSettings::RegisterAndLoad(client::ConfigRegistry& registry) {
  registry_ = &registry;
  client::RegisterConfigs({.traderServer = {&traderServer, &records.traderServers},
                           .login = {&login, &records.login},
                           .proxyServer = {&proxy, &records.proxy},
                           .varietyParams = {&varieties, &records.varieties},
                           .entrustCommon = &entrustCommon,
                           .entrustAdvanced = &entrustAdvanced,
                           .entrustData = &records.orders,
                           .sysParam = {&sysParam, &records.hotKey},
                           .voice = {&voice, &records.voice}},
                          registry);
  // The files are the user's alone, whatever mode an earlier version or a
  // copy left them with ("Configs.ini" holds the proxy password in clear).
  // A file of random bytes would load as defaults without a word: it is set
  // aside, and the user told, before any area reads it.
  fileNotes_.clear();
  for (const client::ConfigEntry& entry : registry.Entries()) {
    if (entry.config != nullptr && !fileNotes_.contains(entry.config->IniPath())) {
      platform::KeepToOwner(entry.config->IniPath());
      fileNotes_[entry.config->IniPath()] = platform::CheckIniFile(entry.config->IniPath(), "设置文件");
    }
  }
  for (const client::ConfigEntry& entry : registry.Entries()) {
    entry.BindData();
    entry.Load();
  }
}

std::string ShellSettings::FileNote(const std::string& path) const {
  const auto note = fileNotes_.find(path);
  return note == fileNotes_.end() ? std::string() : note->second;
}

}  // namespace shell
