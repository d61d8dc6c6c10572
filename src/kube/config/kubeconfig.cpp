/*
 * Turns entries of parsed kubeconfig files into a Config. Load reads the files, settles the
 * context and looks up the cluster and the user that it names; ReadConnection merges these two
 * into endpoint, credentials and impersonation. Files read by path on the way go through one
 * NamedFiles, whose stamps later tell whether the kept result may be given again. Of the two
 * locks, building_ is taken before mutex_, and mutex_ guards only the map.
 */
#include "kube/config/kubeconfig.h"

#include "base/base64.h"
#include "base/file.h"
#include "base/text.h"

namespace veltrane::kube {
namespace {

using Files = std::vector<std::shared_ptr<const KubeconfigFile>>;

constexpr std::string_view kInvalid = "invalid configuration";

// The files that a connection names by path, as they were when it was built from them.
class NamedFiles {
 public:
  // A failure marks the whole set as incomplete even when the caller goes on without the file, as
  // ReadToken may.
  Result<std::string> Read(const std::string& path) {
    auto read = ReadStampedFile(path);
    if (!read) {
      complete_ = false;
      return std::unexpected(std::move(read).error());
    }
    stamps_.emplace_back(path, read->stamp);
    return std::move(read->content);
  }

  // Never so when one of them could not be read, since it may appear.
  bool Unchanged() const {
    return complete_ && std::ranges::all_of(stamps_, [](const auto& named) {
             return IsUnchanged(named.first, named.second);
           });
  }

 private:
  std::vector<std::pair<std::string, FileStamp>> stamps_;
  bool complete_ = true;
};

// A cluster, context or user with the file that defines it. Without one, it reads as empty.
struct Entry {
  // The result borrows its body and `file` from `files` and its name from the caller, so these
  // must outlive it. A name that is not found gives a null `file`; code that uses `file` must
  // first have seen a text in the body.
  static Entry First(const Files& files, KubeconfigFile::Section section, std::string_view name) {
    for (const auto& file : files) {
      if (const JsonView* body = file->Find(section, name)) return {name, *body, file.get()};
    }
    return {name};
  }

  std::string_view Text(std::string_view key) const { return body[key].TextView(); }

  // The bytes of "<key>-data", or else those of the file that `key` names.
  Result<std::string> Bytes(const std::string& key, NamedFiles& named) const {
    // Inline data wins over a path. `file` is used only after one of the texts was found, so an
    // entry without a file gives "" here.
    const std::string_view data = Text(key + "-data");
    if (!data.empty()) return Explain(fmt::format("{}-data for {}", key, name), file->Decode(data));
    if (Text(key).empty()) return "";
    return Explain(fmt::format("unable to read {} for {}", key, name),
                   named.Read(file->Resolve(Text(key))));
  }

  std::string_view name;
  JsonView body;
  const KubeconfigFile* file = nullptr;
};

// Kubeconfig files are YAML 1.1.
bool IsTrue(JsonView flag) {
  // YAML scalars are parsed as texts, so a flag from YAML arrives as a word, in any case of
  // letters; a JSON file can give a real boolean. Other words count as false.
  const std::string word = ToLower(flag.TextView());
  return flag.Bool() || word == "true" || word == "yes" || word == "y" || word == "on";
}

// A server without a scheme is asked over TLS when anything asks for TLS: roots, the insecure flag,
// or the user's certificate.
Result<http::Endpoint> ReadCluster(const Entry& cluster, bool has_certificate,
                                   const http::ProxySettings& proxies, NamedFiles& named) {
  std::string server(cluster.Text("server"));
  if (server.empty()) return Fail("no server found for cluster {}", Quote(cluster.name));

  http::Endpoint endpoint;
  http::TlsSettings& tls = endpoint.tls;
  tls.authorities = TRY(cluster.Bytes("certificate-authority", named));
  tls.server_name = cluster.Text("tls-server-name");
  tls.insecure = IsTrue(cluster.body["insecure-skip-tls-verify"]);
  if (tls.insecure && !tls.authorities.empty()) {
    return Fail("specifying a root certificates file with the insecure flag is not allowed");
  }

  if (!server.contains("://")) {
    const bool secure = tls.insecure || !tls.authorities.empty() || has_certificate;
    server.insert(0, secure ? "https://" : "http://");
  }
  auto url = http::Url::Parse(server);
  if (!url || (url->scheme != "http" && url->scheme != "https")) {
    return Fail("the server of cluster {} must be a URL or a host:port pair", Quote(cluster.name));
  }
  // Slashes at the end of the path are dropped: "/k8s/" ends as "/k8s", and "/" as an empty path.
  endpoint.server = *std::move(url);
  while (endpoint.server.path.ends_with('/')) endpoint.server.path.pop_back();

  endpoint.proxy = cluster.Text("proxy-url");
  if (endpoint.proxy.empty()) endpoint.proxy = proxies.For(endpoint.server);
  // For kubectl a SOCKS proxy resolves the server's name; libcurl spells that "socks5h".
  if (endpoint.proxy.starts_with("socks5:")) endpoint.proxy.insert(endpoint.proxy.find(':'), "h");
  return endpoint;
}

Result<std::string> ReadToken(const Entry& user, NamedFiles& named) {
  if (const std::string_view path = user.Text("tokenFile"); !path.empty()) {
    auto token = named.Read(user.file->Resolve(path));
    if (token) return std::string(Trim(*token));
    // An unreadable tokenFile is an error only when there is no inline token to fall back on.
    // After a fallback the connection is not given again from the kept ones, so the next Load
    // tries the file anew.
    if (user.Text("token").empty()) return token;
  }
  // The first text that is not empty wins, and the provider's tokens are taken as they are stored.
  const JsonView stored = user.body["auth-provider"]["config"];
  for (const JsonView token : {user.body["token"], stored["id-token"], stored["access-token"]}) {
    if (!token.TextView().empty()) return token.Text();
  }
  return "";
}

// A token excludes a user name or password, and either of these two is enough for Basic: "u" with
// "p" gives "Basic dTpw", the base64 of "u:p".
Result<std::string> ReadAuthorization(const Entry& user, NamedFiles& named) {
  const std::string token = TRY(ReadToken(user, named));
  if (user.Text("username").empty() && user.Text("password").empty()) {
    return token.empty() ? "" : "Bearer " + token;
  }
  if (!token.empty()) return Fail("more than one authentication method found for {}", user.name);
  return "Basic " +
         EncodeBase64(fmt::format("{}:{}", user.Text("username"), user.Text("password")));
}

Impersonation ReadImpersonation(const Entry& user) {
  Impersonation as{user.body["as"].Text(), user.body["as-uid"].Text(),
                   user.body["as-groups"].Texts()};
  for (const auto& member : user.body["as-user-extra"].Members()) {
    as.extra[member.key()] = JsonView(member.value()).Texts();
  }
  return as;
}

// Server and proxy are given as the file spells them, so a scheme added by ReadCluster or a proxy
// from `proxies` does not show. The authorities come from the finished config instead, so those
// read from a file are passed on inline too. `cluster.file` is set here, since ReadCluster fails
// on a cluster without a server.
json::object DescribeCluster(const Entry& cluster, const Config& config) {
  const http::TlsSettings& tls = config.endpoint.tls;
  json::object info{{"server", cluster.Text("server")}};
  if (!tls.server_name.empty()) info["tls-server-name"] = tls.server_name;
  if (tls.insecure) info["insecure-skip-tls-verify"] = true;
  if (!tls.authorities.empty()) info["certificate-authority-data"] = EncodeBase64(tls.authorities);
  if (!cluster.Text("proxy-url").empty()) info["proxy-url"] = cluster.Text("proxy-url");
  if (!config.accept_gzip) info["disable-compression"] = true;
  info["config"] =
      cluster.file->ClusterExtension(cluster.name, "client.authentication.k8s.io/exec");
  return info;
}

Result<ExecPlugin> ReadExecPlugin(const Entry& user) {
  const JsonView exec = user.body["exec"];
  ExecPlugin plugin{.api_version = exec["apiVersion"].Text(),
                    .command = exec["command"].Text(),
                    .arguments = exec["args"].Texts(),
                    .install_hint = exec["installHint"].Text()};
  if (plugin.command.empty()) {
    return Fail("command must be specified for {} to use exec authentication plugin", user.name);
  }
  const auto is = [&](std::string_view version) {
    return plugin.api_version == fmt::format("client.authentication.k8s.io/{}", version);
  };
  if (!is("v1") && !is("v1beta1") && !is("v1alpha1")) {
    return Fail("exec plugin: invalid apiVersion {}", Quote(plugin.api_version));
  }
  // Only a command with a slash is a path: "./bin/login" is resolved against the kubeconfig's
  // folder, while "login" is left as it is.
  if (plugin.command.contains('/')) plugin.command = user.file->Resolve(plugin.command);
  for (const JsonView variable : exec["env"].Items()) {
    plugin.environment[variable["name"].Text()] = variable["value"].Text();
  }
  return plugin;
}

Result<Config> ReadConnection(const Entry& cluster, const Entry& user,
                              const http::ProxySettings& proxies, NamedFiles& named) {
  // Judged by the texts alone, before the certificate is read: it helps to choose the scheme, and
  // the certificate is read only once the scheme is known to be https.
  const bool has_certificate =
      !user.Text("client-certificate").empty() || !user.Text("client-certificate-data").empty();
  Config config{.endpoint = TRY(ReadCluster(cluster, has_certificate, proxies, named))};
  config.accept_gzip = !IsTrue(cluster.body["disable-compression"]);
  config.impersonation = ReadImpersonation(user);
  // Plain HTTP ends here, before any token, certificate or plugin is looked at, so a broken
  // credential cannot fail such a connection. The impersonation is set already and stays.
  if (config.endpoint.server.scheme != "https") return config;

  http::TlsSettings& tls = config.endpoint.tls;
  config.authorization = TRY(ReadAuthorization(user, named));
  tls.certificate = TRY(user.Bytes("client-certificate", named));
  if (!tls.certificate.empty()) {
    tls.key = TRY(user.Bytes("client-key", named));
    if (tls.key.empty())
      return Fail("client-key-data or client-key must be specified for {}", user.name);
  }
  // Comes after the token, password and certificate have been read, since any of them rules the
  // plugin out. The endpoint is complete by now, as DescribeCluster needs it.
  if (user.body["exec"].Exists() && config.authorization.empty() && tls.certificate.empty()) {
    config.exec = TRY(ReadExecPlugin(user));
    if (IsTrue(user.body["exec"]["provideClusterInfo"])) {
      config.exec->cluster_info = DescribeCluster(cluster, config);
    }
  }
  return config;
}

}  // namespace

// A connection with all that it was built from.
struct KubeconfigLoader::Built {
  // Load compares these by pointer. Holding them keeps their addresses from being reused by a
  // later parse, which could otherwise pass for the same file.
  Files files;
  http::ProxySettings proxies;
  NamedFiles named;
  Config config;
};

Result<Config> KubeconfigLoader::Load(std::span<const std::string> paths, std::string_view context,
                                      const http::ProxySettings& proxies) {
  Files files;
  for (const auto& path : paths) {
    if (path.empty()) continue;
    auto file = TRY(Explain("error loading config file " + Quote(path), reader_.Read(path)));
    if (!file) continue;
    // The first file that names a current context decides. The view points into that file, which
    // `files` and later `built->files` keep alive.
    if (context.empty()) context = file->current_context();
    files.push_back(std::move(file));
  }
  if (context.empty()) return Fail("{}: no configuration has been provided", kInvalid);

  const auto kept = [&]() -> std::optional<Config> {
    std::unique_lock lock(mutex_);
    const auto found = built_.find(context);
    // Copying the pointer lets the lock go before Unchanged looks at files on disk. Another caller
    // may replace the entry meanwhile without harm to this copy.
    const std::shared_ptr<const Built> last = found == built_.end() ? nullptr : found->second;
    lock.unlock();
    if (!last || last->files != files || last->proxies != proxies || !last->named.Unchanged()) {
      return std::nullopt;
    }
    return last->config;
  };
  if (auto config = kept()) return *std::move(config);
  // Those who come while a connection is being built, as a thousand watches opened at once do, take
  // what it built instead of building it again.
  const std::lock_guard building(building_);
  if (auto config = kept()) return *std::move(config);

  // `kept` refers to `files`, so it must not be called after this move.
  auto built = std::make_shared<Built>(Built{.files = std::move(files), .proxies = proxies});
  const auto chosen = Entry::First(built->files, KubeconfigFile::kContext, context);
  if (chosen.file == nullptr) return Fail("context {} does not exist", Quote(context));
  const auto cluster = Entry::First(built->files, KubeconfigFile::kCluster, chosen.Text("cluster"));
  const auto user = Entry::First(built->files, KubeconfigFile::kUser, chosen.Text("user"));
  built->config = TRY(Explain(kInvalid, ReadConnection(cluster, user, proxies, built->named)));
  built->config.context = context;
  // Once for all the requests that it serves: parsing keys takes a lock of OpenSSL's that every
  // thread shares.
  TRY(built->config.endpoint.tls.Check());

  // Only a build that succeeded and passed its check gets here, so a failure is not kept and the
  // next caller builds again.
  const std::lock_guard lock(mutex_);
  // A new context that finds the map full empties it: with 256 kept, the 257th ends up alone.
  // Replacing a context that is already there clears nothing.
  if (built_.size() >= kMostKept && !built_.contains(context)) built_.clear();
  built_.insert_or_assign(std::string(context), built);
  return built->config;
}

}  // namespace veltrane::kube
