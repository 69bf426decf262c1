/*
 * Looks up policies and suppliers in the settings read from the engine folder, and keeps at most
 * one supplier plug-in loaded with an open session. MakeCurrent maps a policy to a supplier and an
 * application id, and keeps the current plug-in only for the same supplier and secret. Otherwise
 * it unloads that plug-in, loads the new one, checks its capabilities, binds the login functions
 * and opens a session, and only then changes any member. A password change loads its own copy of
 * the plug-in for a single session.
 */
#include "supplier_manager.h"

#include <cstring>
#include <vector>

namespace gatelin {
namespace {

std::string LoadInterfaceFailed(const char* name) { return std::string("加载接口<") + name + ">失败"; }

// The text a plug-in left in its error buffer, read no further than the buffer.
std::string PluginText(const std::vector<char>& buffer) {
  // strnlen stops at the buffer's end, so a plug-in that filled all the bytes without a
  // terminating zero still yields at most the buffer's size.
  return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

// Binds each function in the order the calls below name them; the failure
// names the first one missing.
class Binder {
 public:
  explicit Binder(const PluginModule& module) : module_(module) {}
  template <typename Fn>
  void operator()(Fn& slot, const char* name) {
    // After the first missing name, later calls skip binding, so missing_ keeps that first name
    // and the later slots stay null.
    if (!missing_ && !module_.Bind(slot, name)) missing_ = Failure{LoadInterfaceFailed(name), {}};
  }
  std::optional<Failure> Missing() const { return missing_; }

 private:
  const PluginModule& module_;
  std::optional<Failure> missing_;
};

// GetSupplierInfo is bound earlier, by Load, and changePassword is not bound here.
std::optional<Failure> BindLoginFunctions(const PluginModule& module, PluginFunctions& f) {
  Binder bind(module);
  bind(f.getCustCertDetail, "GetcustCertDetail");
  bind(f.checkServiceCertValid, "CheckServiceCertValid");
  bind(f.initializeSession, "InitializeSession");
  bind(f.clearSession, "ClearSession");
  bind(f.signData, "SignData");
  bind(f.verifySignData, "VerifySignData");
  bind(f.envelope, "Envelope");
  bind(f.downLoadCertificate, "DownLoadCertificate");
  bind(f.upTransCertificate, "UpTransCertificate");
  return bind.Missing();
}

// Only the three functions a password change calls are bound, so a plug-in without the login
// functions can still change its secret.
std::optional<Failure> BindPasswordFunctions(const PluginModule& module, PluginFunctions& f) {
  Binder bind(module);
  bind(f.initializeSession, "InitializeSession");
  bind(f.clearSession, "ClearSession");
  bind(f.changePassword, "ChangePassword");
  return bind.Missing();
}

}  // namespace

void SupplierManager::Load(std::string engineFolder) {
  Unload();
  engineFolder_ = std::move(engineFolder);
  settings_ = LoadGatelinSettings(engineFolder_ + "/" + kSettingsFileName);
}

// These are linear scans; when numbers or ids are duplicated, the first record in the settings
// wins.
const SupplierPolicyRecord* SupplierManager::FindPolicy(int policy) const {
  for (const auto& record : settings_.supplierPolicies) {
    if (record.policyNumber == policy) return &record;
  }
  return nullptr;
}

const SafeSupplierRecord* SupplierManager::FindSupplier(int supplierId) const {
  for (const auto& record : settings_.suppliers) {
    if (record.id == supplierId) return &record;
  }
  return nullptr;
}

int SupplierManager::PolicyKind(int policy) const {
  const auto* record = FindPolicy(policy);
  return record ? record->kindId : -1;
}

int SupplierManager::SupplierIdOf(int policy) const {
  const auto* record = FindPolicy(policy);
  return record ? record->supplierId : -1;
}

int SupplierManager::SupplierNumberOf(int policy) const {
  const auto* supplier = FindSupplier(SupplierIdOf(policy));
  // An unknown policy passes -1 on, which finds a supplier only if one has that id; otherwise the
  // result is 1.
  return supplier ? supplier->number : 1;
}

std::optional<std::string> SupplierManager::AppIdOfPolicy(int policy) const {
  return AppIdOfSupplier(SupplierIdOf(policy));
}

std::optional<std::string> SupplierManager::AppIdOfSupplier(int supplierId) const {
  const auto* supplier = FindSupplier(supplierId);
  if (!supplier) return std::nullopt;
  return supplier->appId;
}

std::optional<std::string> SupplierManager::SupplierNameOf(int policy) const {
  const auto* supplier = FindSupplier(SupplierIdOf(policy));
  if (!supplier) return std::nullopt;
  return supplier->name;
}

int SupplierManager::CapabilityMask(int supplierId) const {
  const auto* supplier = FindSupplier(supplierId);
  return supplier ? supplier->capabilityMask : -1;
}

std::optional<PolicyEntry> SupplierManager::Entry(int policy) const {
  const auto* record = FindPolicy(policy);
  if (!record) return std::nullopt;
  return PolicyEntry{record->displayName, SupplierNumberOf(policy), record->kindId};
}

std::optional<Failure> SupplierManager::PluginAppId(int supplierId, std::string& appId) const {
  // Ids below 1 include the -1 that SupplierIdOf gives for an unknown policy.
  if (supplierId < 1) return Failure{"不能获取厂商的ID", {}};
  auto found = AppIdOfSupplier(supplierId);
  // The id names a folder below the engine's: it must stay there.
  if (!found || found->empty() || *found == "." || *found == ".." || found->find('/') != std::string::npos) {
    return Failure{"不能获取厂商的应用ID", {}};
  }
  appId = std::move(*found);
  return std::nullopt;
}

std::optional<Failure> SupplierManager::MakeCurrent(int policy, std::string_view secret) {
  const int supplierId = SupplierIdOf(policy);
  std::string appId;
  if (auto failure = PluginAppId(supplierId, appId)) return failure;
  // The check runs after PluginAppId, so an invalid application id fails even while a plug-in is
  // loaded.
  if (module_ && currentSupplier_ == supplierId && currentSecret_ == secret) return std::nullopt;
  // A failed load after this leaves no plug-in current, and Current() returns null.
  Unload();
  return Load(supplierId, appId, secret);
}

std::optional<Failure> SupplierManager::Load(int supplierId, const std::string& appId, std::string_view secret) {
  auto module = PluginModule::Load(PluginPath(engineFolder_, appId));
  if (!module) return Failure{"不能获取厂商模块,可能没有安装", {}};
  PluginFunctions functions;
  if (!module->Bind(functions.getSupplierInfo, "GetSupplierInfo"))
    return Failure{LoadInterfaceFailed("GetSupplierInfo"), {}};
  unsigned char info[GTN_SUPPLIER_INFO_SIZE] = {};
  // GetSupplierInfo is called before anything else is bound, so a plug-in without the capabilities
  // needs no other function.
  functions.getSupplierInfo(info);
  std::uint32_t capabilities;
  // memcpy reads the 32 bits at the fixed offset with no alignment requirement, in host byte
  // order.
  std::memcpy(&capabilities, info + GTN_SUPPLIER_INFO_CAPABILITIES_OFFSET, sizeof capabilities);
  const int mask = CapabilityMask(supplierId);
  if (mask < 0) return Failure{"不能获取厂商的应用位图", {}};
  // Every bit of the mask must be set: with mask 0b0110, capabilities 0b0111 pass and 0b0101 fail.
  if ((capabilities & static_cast<std::uint32_t>(mask)) != static_cast<std::uint32_t>(mask)) {
    return Failure{"该厂商不支持该种认证方式", {}};
  }
  if (auto failure = BindLoginFunctions(*module, functions)) return failure;

  std::vector<char> error(kPluginErrorSize, '\0');
  // The string_view need not end in a zero, so the copy supplies the C string that the plug-in
  // reads.
  const std::string secretText(secret);
  if (!functions.initializeSession(SupplierFolder(engineFolder_, appId).c_str(), secretText.c_str(), error.data(),
                                   kPluginErrorSize)) {
    // The local module is destroyed on return, which closes the library; no member has changed
    // yet.
    return Failure{"调用认证厂商功能失败", PluginText(error)};
  }
  module_ = std::move(module);
  functions_ = functions;
  currentSupplier_ = supplierId;
  currentSecret_ = secretText;
  return std::nullopt;
}

void SupplierManager::Unload() {
  // clearSession must run before reset, because the function lives in the library that reset
  // closes.
  if (functions_.clearSession) functions_.clearSession();
  functions_ = PluginFunctions{};
  module_.reset();
  currentSupplier_ = -1;
  currentSecret_.clear();
}

void SupplierManager::LeavePluginLoaded() {
  // With the handle and the functions cleared first, Unload calls neither clearSession nor
  // dlclose, but still resets the supplier and the secret.
  if (module_) module_->LeaveLoaded();
  functions_ = PluginFunctions{};
  Unload();
}

int SupplierManager::ChangeSupplierPassword(int policy, const char* oldSecret, const char* newSecret,
                                            Failure& failure) {
  const int supplierId = SupplierIdOf(policy);
  std::string appId;
  if (auto found = PluginAppId(supplierId, appId)) {
    failure = *found;
    return 0;
  }
  // The change is refused only when the same supplier's plug-in is current; another supplier's
  // current plug-in is left untouched.
  if (module_ && currentSupplier_ == supplierId) {
    failure = {"证书已加载，不能修改私钥密码，请在登录前修改密码。", {}};
    return 0;
  }
  auto module = PluginModule::Load(PluginPath(engineFolder_, appId));
  if (!module) {
    failure = {"不能获取厂商模块,可能没有安装", {}};
    return 0;
  }
  PluginFunctions functions;
  if (auto missing = BindPasswordFunctions(*module, functions)) {
    failure = *missing;
    return 0;
  }
  std::vector<char> error(kPluginErrorSize, '\0');
  // Null secrets become empty strings, so the plug-in never receives a null pointer.
  const char* oldText = oldSecret ? oldSecret : "";
  const char* newText = newSecret ? newSecret : "";
  int result = 0;
  if (functions.initializeSession(SupplierFolder(engineFolder_, appId).c_str(), oldText, error.data(),
                                  kPluginErrorSize)) {
    // result stays 0 when the session did not open, so the plug-in's error text is reported in
    // both cases.
    result = functions.changePassword(oldText, newText, error.data(), kPluginErrorSize);
    functions.clearSession();
  }
  if (result != 1) {
    // Unlike the other failures, the plug-in's own text becomes the message here.
    failure = {PluginText(error), {}};
    return 0;
  }
  return 1;
}

}  // namespace gatelin
