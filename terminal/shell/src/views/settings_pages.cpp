/*
 * Ties each settings page to named config areas and fills the shared list the settings sheet
 * builds from. A page binds itself to every area it opens, asks that area to show its record, and
 * keeps the names so its destructor can unbind them. RegisterSettingsPages replaces the list with
 * seven entries of category, caption and factory, three of which capture the context by value.
 * ClearSettingsPages empties the list.
 */
#include "shell/views/settings_pages.h"

#include "shell/views/settings_sheet.h"

namespace shell {

SettingsPageBase::SettingsPageBase(QWidget* parent, client::ConfigRegistry& registry, const char* objectName)
    : ui::CTQPropertyPage(parent), registry_(registry) {
  setObjectName(objectName);
}

// The area is looked up again: it unbinds only while this page is its page.
SettingsPageBase::~SettingsPageBase() {
  for (const std::string& name : bound_) {
    client::CTQConfig* area = registry_.Find(name);
    if (area != nullptr && area->Page() == static_cast<client::SettingsPage*>(this)) area->BindPage(nullptr);
  }
}

bool SettingsPageBase::OpenArea(std::string_view name) {
  client::CTQConfig* area = registry_.Find(name);
  if (area == nullptr) return false;
  // An unknown name returns false and binds nothing. Binding comes before ToPage, so the area
  // already points at this page when ToPage runs, and the name is kept for the destructor.
  area->BindPage(this);
  bound_.emplace_back(name);
  area->ToPage();
  return true;
}

void RegisterSettingsPages(const SettingsPageContext& context) {
  using Registry = client::ConfigRegistry;
  std::vector<SheetPage>& pages = TheSheetPages();
  pages = {
      {"通讯设置", "设置网关",
       [](QWidget* parent, Registry& registry) { return new CTQTraderServerSet(parent, registry); }},
      {"通讯设置", "设置代理服务器",
       [](QWidget* parent, Registry& registry) { return new CTQProxyServerSet(parent, registry); }},
      {"委托设置", "品种参数设置",
       [context](QWidget* parent, Registry& registry) { return new CTQVarietyParamSet(parent, registry, context); }},
      {"委托设置", "常规",
       [](QWidget* parent, Registry& registry) { return new CTQEntrustParamSetCommon(parent, registry); }},
      {"委托设置", "高级",
       [](QWidget* parent, Registry& registry) { return new CTQEntrustParamSetAdvanced(parent, registry); }},
      {"系统参数", "系统设置",
       [context](QWidget* parent, Registry& registry) { return new CTQSysSetSysParam(parent, registry, context); }},
      {"自选合约", "设置自选合约",
       [context](QWidget* parent, Registry& registry) {
         return new CTqOptionalContractDlg(parent, registry, context);
       }},
  };
}

void ClearSettingsPages() { TheSheetPages().clear(); }

}  // namespace shell
