#include "services/settings/users.h"

#include <algorithm>

#include "base/log.h"
#include "base/record_json.h"
#include "base/text.h"

namespace veltrane::settings {
namespace {

struct UserList {
  std::vector<User> items;

  static constexpr auto kRecord = Record("UserList",
      Field(&UserList::items, "Items", "items"));
};

// The least that an undamaged file is.
struct Outline {
  json::array items;

  static constexpr auto kRecord = Record("Outline",
      Field(&Outline::items, "Items", "items"));
};

User Named(const std::vector<User>& users, std::string_view name) {
  const auto found = std::ranges::find(users, name, &User::name);
  return found == users.end() ? User() : *found;
}

auto NoPrivilege() { return Fail("You have no privilege to execute actions on users"); }

}  // namespace

std::string User::GroupsText() const { return groups ? Join(*groups, ",") : ""; }

UserStore::Users UserStore::GetUserList() {
  const std::lock_guard lock(cache_mutex_);
  return cache_;
}

void UserStore::PopulateUserList(Users users) {
  const std::lock_guard lock(cache_mutex_);
  cache_ = std::move(users);
}

UserStore::Stored UserStore::ReadStored() const {
  const auto text = file_.Read();
  if (!text) return {.opened = Propagate(text.error()), .damaged = !file_.IsAbsent()};
  if (text->empty()) return {};
  const auto document = ParseJson(*text);
  if (!document || !document->is_object()) return {.damaged = true};

  // An entry with values of the wrong type keeps what can be taken of it.
  UserList list;
  static_cast<void>(DecodeInto(*document, list));
  Outline outline;
  return {.users = std::move(list.items), .damaged = !DecodeInto(*document, outline)};
}

UserStore::Stored UserStore::Refresh() {
  Stored stored = ReadStored();
  if (stored.opened) PopulateUserList(stored.users);
  return stored;
}

Result<UserStore::Users> UserStore::ListUsers() {
  if (Users cached = GetUserList(); !cached.empty()) return cached;
  const std::lock_guard lock(file_mutex_);
  Stored stored = Refresh();
  TRY(stored.opened);
  return std::move(stored.users);
}

Status UserStore::CheckWritable(const Stored& stored) const {
  if (!stored.damaged) return {};
  // A file that is there but could not be read (out of descriptors, say) may well be whole: tell
  // why, rather than advise its removal.
  if (!stored.opened) return Fail("{}; the file was left as it is", stored.opened.error().message);
  return Fail("{} is damaged and was left as it is: repair or remove it", file_.path());
}

Status UserStore::Write(Users users, std::string_view complaint) {
  UserList list{std::move(users)};
  auto written = file_.Write(ToRawJson(list).text);
  if (written) {
    PopulateUserList(std::move(list.items));
  } else {
    log::WithSource().Error(complaint);
  }
  return written;
}

User UserStore::GetUser(std::string_view name) {
  return Named(ListUsers().value_or(Users()), name);
}

Result<User> UserStore::GetUserEnabled(std::string_view name) {
  auto listed = ListUsers();
  if (!listed) log::WithSource().Error("cannot list users");
  auto users = TRY(std::move(listed));
  std::erase_if(users, [](const User& user) { return !user.enabled; });
  return Named(users, name);
}

kube::Table UserStore::TableUsers() {
  const auto users = ListUsers();
  if (!users) log::WithSource().Error("cannot list users");
  auto table = kube::Table::WithColumns({{"Name", "Name of the user."},
                                         {"Groups", "Groups the user belongs to."},
                                         {"Enabled", "Displays if user is enabled"},
                                         {"Admin", "Displays if user is admin."}});
  for (const User& user : users.value_or(Users())) {
    table.AddRow({user.name, user.GroupsText(), user.enabled ? "Enabled" : "Disabled",
                  user.is_admin ? "Admin" : ""},
                 kube::PartialObjectMetadata(user.name));
  }
  return table;
}

bool UserStore::HoldsNoUser() {
  if (!GetUserList().empty()) return false;
  const Stored stored = ReadStored();
  return stored.users.empty() && !stored.damaged;
}

bool UserStore::IsPrivileged(std::string_view caller) {
  return caller.empty() || GetUser(caller).is_admin;
}

Status UserStore::CheckPrivilege(std::string_view caller) {
  if (!IsPrivileged(caller)) return NoPrivilege();
  return {};
}

Result<User> UserStore::CreateUser(std::string_view caller, User user) {
  const std::lock_guard lock(file_mutex_);
  const Stored stored = Refresh();
  if (!stored.opened) log::WithSource().Error("cannot list users");
  Users users = GetUserList();
  if (!caller.empty() && !Named(users, caller).is_admin) return NoPrivilege();
  TRY(CheckWritable(stored));
  if (std::ranges::count(stored.users, user.name, &User::name) > 0) {
    return Fail("There is already a user with this name");
  }

  user.is_admin = stored.users.empty();
  if (!user.groups) user.groups.emplace();
  users.push_back(user);
  TRY(Write(std::move(users), "cannot write user"));
  return user;
}

Result<User> UserStore::UpdateUser(User user) {
  const std::lock_guard lock(file_mutex_);
  Stored stored = ReadStored();
  TRY(CheckWritable(stored));
  Users users = GetUserList();
  if (users.empty()) {
    if (!stored.opened) log::WithSource().Error("cannot list users");
    users = std::move(stored.users);
  }
  if (std::ranges::count(users, user.name, &User::name) == 0)
    return Fail("There is no user with this name");

  if (!user.groups) user.groups.emplace();
  for (User& entry : users) {
    if (entry.name == user.name) entry = {user.name, user.enabled, user.groups, entry.is_admin};
  }
  user = Named(users, user.name);
  TRY(Write(std::move(users), "cannot write user"));
  return user;
}

Status UserStore::DeleteUser(std::string_view name) {
  const std::lock_guard lock(file_mutex_);
  Stored stored = Refresh();
  if (!stored.opened) log::WithSource().Error("cannot list users");
  TRY(stored.opened);
  TRY(CheckWritable(stored));

  const auto found = std::ranges::find(stored.users, name, &User::name);
  if (found != stored.users.end()) stored.users.erase(found);
  return Write(std::move(stored.users), "cannot re-write user list");
}

}  // namespace veltrane::settings
