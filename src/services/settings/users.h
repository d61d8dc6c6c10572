// The server's own list of users, kept in "users.json": who may use it in web mode, with which
// groups, and who is the administrator.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kube/table.h"
#include "services/settings/local_file.h"

namespace veltrane::settings {

// A default-constructed one, the empty user, stands for a user who was not found.
struct User {
  std::string name;
  bool enabled = false;
  std::optional<std::vector<std::string>> groups;
  bool is_admin = false;

  // The groups, joined with ",".
  std::string GroupsText() const;

  static constexpr auto kRecord =
      Record("User",
      Field(&User::name, "Name", "name"),
      Field(&User::enabled, "Enabled", "enabled"),
      Field(&User::groups, "Groups", "groups"),
      Field(&User::is_admin, "IsAdmin", "isAdmin").OmitEmpty());
};

// Reads are served from a cache while that holds users, so an edit by hand shows only after the
// next change. Changes happen one at a time and refuse to touch a damaged file. Thread-safe.
class UserStore {
 public:
  explicit UserStore(const Settings& settings) : file_(settings, "users.json") {}

  // The first user of that name, or the empty user.
  User GetUser(std::string_view name);
  // The first enabled user of that name, or the empty user. Fails when the file cannot be opened.
  Result<User> GetUserEnabled(std::string_view name);
  kube::Table TableUsers();

  // Whether there is certainly no user yet. A damaged file might hold some.
  bool HoldsNoUser();

  // Whether `caller` may manage the server: the administrator, or a caller without an identity.
  bool IsPrivileged(std::string_view caller);
  // IsPrivileged, as the refusal of an action on users.
  Status CheckPrivilege(std::string_view caller);

  // The first user becomes the administrator, and no other does. The caller's privilege is tested
  // in the same step. These two return the user as stored.
  Result<User> CreateUser(std::string_view caller, User user);
  // Replaces the entries of that name, all but their administrator flag.
  Result<User> UpdateUser(User user);
  // Removes the first entry of that name, if there is one.
  Status DeleteUser(std::string_view name);

 private:
  using Users = std::vector<User>;

  // What a read of the file found.
  struct Stored {
    Users users;
    Status opened;
    bool damaged = false;
  };

  Stored ReadStored() const;
  Status CheckWritable(const Stored& stored) const;
  // The cached users, or else the file's. Fails when that cannot be opened.
  Result<Users> ListUsers();

  // These two need `file_mutex_`.
  Stored Refresh();
  Status Write(Users users, std::string_view complaint);

  Users GetUserList();
  void PopulateUserList(Users users);

  LocalFile file_;
  // Held from the reading of the list to the refresh of the cache. Taken before `cache_mutex_`.
  std::mutex file_mutex_;
  std::mutex cache_mutex_;
  Users cache_;
};

}  // namespace veltrane::settings
