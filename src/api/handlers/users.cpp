#include "api/routes.h"

namespace veltrane::api {
namespace {

using settings::User;

Checked<void> CheckPrivilege(Call& call) {
  TRY(call.services().users.CheckPrivilege(call.Caller().as), kModelValidationError, 400);
  return {};
}

Reply GetWhoami(Call& call) {
  const auto user = call.services().users.GetUser(call.Caller().as);
  call.Log({}).Info("get whoami");
  return Json(user);
}

Reply ListUsers(Call& call) {
  const auto table = call.services().users.TableUsers();
  log::Info("users listed");
  return Json(table);
}

Reply CreateUser(Call& call, const Body<User>& body) {
  const auto user =
      TRY(call.services().users.CreateUser(call.Caller().as, body), kModelValidationError, 400);
  log::Info("user created");
  return Json(user);
}

Reply GetUser(Call& call) {
  TRY(CheckPrivilege(call));
  const auto user = call.services().users.GetUser(call.Param("name"));
  log::Info("user retrieved");
  return Json(user);
}

Reply GetUserEnabled(Call& call) {
  TRY(CheckPrivilege(call));
  const auto user =
      TRY(call.services().users.GetUserEnabled(call.Param("name")), kModelValidationError, 400);
  log::Info("user retrieved");
  return Json(user);
}

// The caller's privilege is checked before the body is read.
Reply UpdateUser(Call& call, Deferred<Body<User>> deferred) {
  TRY(CheckPrivilege(call));
  const auto body = TRY(deferred.Bind());
  if (body.is_admin) return Invalid("You cannot make another admin");
  // The body's name chooses the user, not the path's, kept as clients know it.
  const auto user = TRY(call.services().users.UpdateUser(body), kModelValidationError, 400);
  log::Info("user updated");
  return Json(user);
}

Reply DeleteUser(Call& call) {
  TRY(CheckPrivilege(call));
  const auto& name = call.Param("name");
  if (call.services().users.GetUser(name).is_admin) return Invalid("You cannot delete an admin");
  TRY(call.services().users.DeleteUser(name), kModelValidationError, 400);
  log::Info("user deleted");
  return Json(json::value());
}

}  // namespace

void AddUserRoutes(RouteTable& routes) {
  routes.Get("/whoami", GetWhoami, {"whoami", "Show the caller's entry in the user list"})
      .Identity();
  routes.Get("/users", ListUsers, {"Users", "List the users as a Table"}).Identity();
  routes.Post("/users", CreateUser, {"Users", "Add a user; the first becomes the administrator"})
      .Identity();
  routes.Get("/users/:name", GetUser, {"Users", "Get a user"}).Identity();
  routes.Put("/users/:name", UpdateUser, {"Users", "Replace the user that the body names"})
      .Identity();
  routes.Delete("/users/:name", DeleteUser, {"Users", "Remove a user"}).Identity();
  routes.Get("/enabledusers/:name", GetUserEnabled, {"Users", "Get a user who is enabled"})
      .Identity();
}

}  // namespace veltrane::api
