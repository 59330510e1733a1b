/*
 * Keeps partner objects and their module pointing at each other under a name. The module's map
 * holds the object and the object holds module_; linking, renaming and destruction on either side
 * update both ends. Reports from the client go out through ToEveryPartner, and uiLock_ guards the
 * map alone, not the objects.
 */
#include "remote_support/portal/TRmtPartner.h"

#include <vector>

#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"

TRmtPartner::~TRmtPartner() {
  if (module_) module_->UnregisterUI(this);
}

void TRmtPartner::Link(TRmtPartnerModule* module) {
  if (module == module_) return;
  if (module && userName_.empty())
    throw ERmtError(std::string("Set \"UserName\" before linking to ") + module->name_);
  if (module_) module_->UnregisterUI(this);
  module_ = module;
  if (module_) module_->RegisterUI(this);
}

void TRmtPartner::SetUserName(const std::string& name) {
  if (name == userName_) return;
  if (name.empty() && module_)
    throw ERmtError(std::string("Can not clear \"UserName\" while linked to ") + module_->name_);
  TRmtPartnerModule* linked = module_;
  // UnregisterUI looks the object up by its current name, so it has to run before userName_
  // changes; afterwards the old entry would not be found.
  if (linked) linked->UnregisterUI(this);
  userName_ = name;
  if (linked) linked->RegisterUI(this);
}

void TRmtPartner::Open() {
  if (module_ && !userName_.empty()) module_->Open(userName_);
}

void TRmtPartner::Close() {
  if (module_ && !userName_.empty()) module_->Close(userName_);
}

void TRmtPartner::Notify(const std::function<void()>& event) const {
  if (module_)
    module_->CallModuleNotifyEvent(event);
  else
    event();
}

TRmtPartnerModule::~TRmtPartnerModule() {
  std::lock_guard<std::mutex> lock(uiLock_);
  for (auto& [name, ui] : uis_) ui->Unlinked();
  uis_.clear();
}

void TRmtPartnerModule::RegisterUI(TRmtPartner* ui) {
  TRmtPartner* before = nullptr;
  {
    std::lock_guard<std::mutex> lock(uiLock_);
    TRmtPartner*& slot = uis_[RmtUpperCase(ui->UserName())];
    // Registering the same object again leaves before null, so it is not unlinked from the slot it
    // already holds.
    if (slot != ui) before = slot;
    slot = ui;
  }
  if (before) before->Unlinked();
}

void TRmtPartnerModule::UnregisterUI(TRmtPartner* ui) {
  std::lock_guard<std::mutex> lock(uiLock_);
  const auto it = uis_.find(RmtUpperCase(ui->UserName()));
  // The pointer check protects a successor: an object that was replaced under its name must not
  // erase the entry of the one that took over.
  if (it != uis_.end() && it->second == ui) uis_.erase(it);
}

TRmtPartner* TRmtPartnerModule::Partner(const std::string& name) {
  std::lock_guard<std::mutex> lock(uiLock_);
  const auto it = uis_.find(RmtUpperCase(name));
  return it == uis_.end() ? nullptr : it->second;
}

void TRmtPartnerModule::ToEveryPartner(const std::function<void(TRmtPartner&)>& step) {
  // The steps run on a copy and without uiLock_, because a step may unlink its object, and
  // UnregisterUI takes that lock itself and changes the map.
  std::vector<TRmtPartner*> all;
  {
    std::lock_guard<std::mutex> lock(uiLock_);
    for (auto& [name, ui] : uis_) all.push_back(ui);
  }
  // An object unlinked by an earlier step is still in the copy and is skipped here.
  for (TRmtPartner* ui : all)
    if (ui->Linked() == this) step(*ui);
}

void TRmtPartnerModule::ModuleLoggedOut(Sender s) {
  ToEveryPartner([s](TRmtPartner& ui) { ui.DoLogOut(s); });
}

void TRmtPartnerModule::ModuleError(Sender s, const std::string&) {
  ToEveryPartner([s](TRmtPartner& ui) { ui.DoError(s); });
}

void TRmtPartnerModule::ModuleFatalError(Sender s, const std::string&) {
  ToEveryPartner([s](TRmtPartner& ui) { ui.DoError(s); });
}
